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

// What MakeRootFolders could not do: nothing when Folder is empty.
struct RootFolderFailure {
  std::string Folder;            // the folder that could not be made or entered
  int Error = 0;                 // its errno; 0 when OthersCanChange says why
  bool OthersCanChange = false;  // a folder on the way is not root's alone (as FolderOthersCanChange)
};

// Makes the folder Path (absolute, without links, "." or "..") and the missing ones above it,
// owned by root and with mode 0755 whatever the umask. The way is walked from "/" one name at a
// time without following links, and nothing is made inside a folder that somebody other than
// root could change, so a folder swapped for a link halfway cannot send root elsewhere. Path
// itself ends up checked too: one that existed already must be root's alone.
RootFolderFailure MakeRootFolders(const std::string& Path);

}  // namespace platform
