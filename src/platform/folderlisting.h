#pragma once
// Listing a folder cheaply: the cloud folder can hold thousands of archives and is swept every
// few seconds.
#include <string>
#include <vector>

namespace platform {

// The names of the plain files directly in folder, in the order the file system gives them:
// no folders, symbolic links, fifos, sockets or devices. The type comes from the directory entry
// itself where the file system provides it, so no file is opened. A missing or unreadable folder
// gives an empty list.
std::vector<std::string> ListPlainFiles(const std::string& folder);

}  // namespace platform
