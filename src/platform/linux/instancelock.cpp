#include "platform/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/environment.h"
#include "platform/specialfolders.h"
#include "platform/userfolders.h"

namespace platform {

namespace {

// The folder logind makes for the user, when it is there and the user's alone.
std::string SystemRuntimeFolder() {
  const std::string folder = SystemRoot() + "/run/user/" + std::to_string(::geteuid());
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return folder;
}

// The locked descriptor, or -1 with the reason in result.
int LockedFile(const std::string& Name, InstanceLock& result) {
  const std::string path = InstanceLockPath(Name);
  // Not handed to programs the holder starts.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  result = InstanceLock::Unavailable;
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    result = InstanceLock::Taken;
    return fd;
  }
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) result = InstanceLock::HeldElsewhere;
  return -1;
}

}  // namespace

std::string InstanceLockPath(const std::string& Name) {
  const auto runtime = GetEnv("XDG_RUNTIME_DIR");
  if (runtime && !runtime->empty() && (*runtime)[0] == '/') return *runtime + "/" + Name + ".lock";
  if (const std::string system = SystemRuntimeFolder(); !system.empty()) return system + "/" + Name + ".lock";
  return TempFolder() + "/" + Name + "-" + std::to_string(::geteuid()) + ".lock";
}

InstanceLock LockInstance(const std::string& Name) {
  InstanceLock result;
  LockedFile(Name, result);  // kept open, and so locked, until the process ends
  return result;
}

InstanceLockHolder::~InstanceLockHolder() {
  if (fd_ >= 0) ::close(fd_);
}

InstanceLock InstanceLockHolder::Take() {
  if (fd_ >= 0) return InstanceLock::Taken;
  InstanceLock result;
  fd_ = LockedFile(name_, result);
  return result;
}

}  // namespace platform
