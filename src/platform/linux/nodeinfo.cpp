#include "platform/linux/nodeinfo.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

void FillNodeInfo(const struct stat& St, NodeInfo& Info) {
  if (S_ISREG(St.st_mode))
    Info.type = NodeType::File;
  else if (S_ISDIR(St.st_mode))
    Info.type = NodeType::Folder;
  else if (S_ISLNK(St.st_mode))
    Info.type = NodeType::Link;
  else
    Info.type = NodeType::Other;
  Info.device = St.st_dev;
  Info.inode = St.st_ino;
  Info.mode = St.st_mode & 07777;
  Info.size = St.st_size;
  Info.modifiedSeconds = St.st_mtim.tv_sec;
  Info.modifiedNanoseconds = std::int32_t(St.st_mtim.tv_nsec);
}

bool FailWithErrno(std::string& Error) {
  Error = ErrorText(errno);
  return false;
}

bool ReadNamesAndClose(DIR* Dir, std::vector<std::string>& Names, std::string& Error) {
  errno = 0;
  while (const dirent* e = ::readdir(Dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) Names.emplace_back(e->d_name);
    errno = 0;
  }
  const int failure = errno;
  ::closedir(Dir);
  if (failure != 0) {
    Error = ErrorText(failure);
    return false;
  }
  std::sort(Names.begin(), Names.end());
  return true;
}

}  // namespace platform
