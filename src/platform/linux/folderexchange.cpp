#include "platform/folderexchange.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include "platform/rawfiles.h"

namespace platform {

ExchangeResult ExchangeEntries(const std::string& a, const std::string& b, std::string& error) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
    return ExchangeResult::Done;
  error = ErrorText(errno);
  switch (errno) {
    case EINVAL:
    case ENOSYS:
    case EXDEV:
    case EOPNOTSUPP:
    case EBUSY:
      return ExchangeResult::Unsupported;
    default:
      return ExchangeResult::Failed;
  }
}

bool IsMountPoint(const std::string& folder) {
  // A bind mount of a folder of the parent's own file system has the parent's device: only the
  // system can tell it (Linux 5.8 on).
  struct statx sx;
  if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_TYPE, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  struct stat self, parent;
  if (::stat(folder.c_str(), &self) != 0 || ::stat((folder + "/..").c_str(), &parent) != 0) return false;
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

}  // namespace platform
