#pragma once
// Folders that only root can change: where root may put programs that root will run later.
#include <string>

namespace platform {

// The first folder on the way to Path (an absolute path without links, "." or "..") that a user
// other than root could change: one not owned by root, writable by its group or by others (a
// parent that is sticky, as /tmp, is fine: nobody can rename root's entries in it), or a
// symbolic link. Only the part of Path that exists is looked at; the folders that do not exist
// yet would be made by root inside the last one that does. Returns "" when every folder is
// root's alone, Path itself when it is not absolute or cannot be looked at.
std::string FolderOthersCanChange(const std::string& Path);

}  // namespace platform
