#include "platform/linux/nodeinfo.h"

#include <cerrno>
#include <cstdint>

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

}  // namespace platform
