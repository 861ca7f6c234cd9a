#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {
bool OwnRegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}
}  // namespace

FileLock::FileLock(const std::string& Path, bool Blocking) {
  const int f = ::open(Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (f < 0) return;
  if (!OwnRegularFile(f)) {
    ::close(f);
    return;
  }
  int rc;
  do rc = ::flock(f, LOCK_EX | (Blocking ? 0 : LOCK_NB));
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(f);
    return;
  }
  fd = f;
}

FileLock::~FileLock() {
  if (fd >= 0) ::close(fd);  // closing the only descriptor lets the lock go
}

bool LockedElsewhere(const std::string& Path) {
  const int f = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (f < 0) return false;
  // A shared probe: two probing programs never mistake each other for the holder.
  const bool locked = ::flock(f, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(f);
  return locked;
}

}  // namespace platform
