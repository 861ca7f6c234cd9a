#include "platform/writeback.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rawfiles.h"

namespace platform {

namespace {

constexpr long kFuseMagic = 0x65735546;

// Kernel file systems all write anywhere in a regular file; only a FUSE daemon can refuse. Asking
// the others would cost every archive a write and a truncation (close to a millisecond on ext4).
bool MightRefuse(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return true;
  return long(fs.f_type) == kFuseMagic;
}

}  // namespace

WriteBack ProbeWriteBack(int fd, std::string& error) {
  if (!MightRefuse(fd)) return WriteBack::Possible;
  const char byte = 0;
  ssize_t n;
  do n = pwrite(fd, &byte, 1, 1);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    // ESPIPE from rclone; EINVAL and EOPNOTSUPP are how other file systems say the same.
    if (errno == ESPIPE || errno == EINVAL || errno == EOPNOTSUPP) return WriteBack::NotPossible;
    error = ErrorText(errno);
    return WriteBack::Failed;
  }
  if (n != 1) {
    error = ErrorText(EIO);
    return WriteBack::Failed;
  }
  int rc;
  do rc = ftruncate(fd, 0);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    error = ErrorText(errno);
    return WriteBack::Failed;
  }
  return WriteBack::Possible;
}

}  // namespace platform
