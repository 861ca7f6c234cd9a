#pragma once
// What a stat call found, in the platform layer's terms; shared by the files' and folders' calls.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/rawfiles.h"

namespace platform {

void FillNodeInfo(const struct stat& St, NodeInfo& Info);

// Error set to errno's text; false, for "return FailWithErrno(error);".
bool FailWithErrno(std::string& Error);

// Every name of an open listing except "." and "..", sorted by their bytes; closes the listing.
bool ReadNamesAndClose(DIR* Dir, std::vector<std::string>& Names, std::string& Error);

}  // namespace platform
