#include "platform/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/environment.h"
#include "platform/userfolders.h"

namespace platform {

std::string InstanceLockPath(const std::string& Name) {
  const auto runtime = GetEnv("XDG_RUNTIME_DIR");
  if (runtime && !runtime->empty() && (*runtime)[0] == '/') return *runtime + "/" + Name + ".lock";
  return TempFolder() + "/" + Name + "-" + std::to_string(::geteuid()) + ".lock";
}

InstanceLock LockInstance(const std::string& Name) {
  const std::string path = InstanceLockPath(Name);
  // Kept open (and so locked) until the process ends; not handed to programs it starts.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return InstanceLock::Unavailable;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return InstanceLock::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock::Taken;
  const int error = errno;
  ::close(fd);
  return error == EWOULDBLOCK ? InstanceLock::HeldElsewhere : InstanceLock::Unavailable;
}

}  // namespace platform
