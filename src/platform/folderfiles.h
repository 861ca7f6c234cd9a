#pragma once
// Files reached through an open folder, for jobs over many small files: a name is looked up in
// its own folder instead of walking the whole path again for each file, and each file costs as
// few calls as it can.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/rawfiles.h"

namespace platform {

// Opens a folder for the calls below; follows links, as a path would. -1 on failure.
int OpenFolder(const std::string& path, std::string& error);
// Opens the folder relative (below folder) for the calls below; its last step is never a link.
int OpenFolderAt(int folder, const std::string& relative, std::string& error);
// Every name in the open folder except "." and "..", sorted by their bytes.
bool ListFolder(int folder, std::vector<std::string>& names, std::string& error);
// Inspect for a name in an open folder.
bool InspectAt(int folder, const std::string& name, bool follow, NodeInfo& info, std::string& error);
// Creates the folder relative below folder; false with the reason when it cannot (one there
// already too: the caller looks at what it is).
bool MakeFolderAt(int folder, const std::string& relative, std::string& error, bool* existed = nullptr);
// Creates a new file name in folder (never opens an existing one or a link) for writing, with the
// permission bits mode less the creation mask; -1 on failure, with existed set when the name was taken.
int CreateNewFileAt(int folder, const std::string& name, std::uint32_t mode, std::string& error,
                    bool* existed = nullptr);
bool RemoveFileAt(int folder, const std::string& name, std::string& error);

// OpenForReading and InspectOpen in one go: a regular file is left as it was opened, without the
// extra calls that only a fifo needs. -1 on failure.
int OpenAndInspect(const std::string& path, NodeInfo& info, std::string& error);
// One read of up to size bytes from offset: fewer only at the end of the file, or when the file
// system hands out less at a time (callers then go on with ReadAt). -1 on failure.
std::int64_t ReadOnce(int fd, std::int64_t offset, char* into, std::int64_t size, std::string& error);

// The process's file creation mask (umask), read without changing it; nullopt where the system
// does not tell.
std::optional<std::uint32_t> CreationMask();

}  // namespace platform
