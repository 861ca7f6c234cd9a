#pragma once
// One running copy of a program per user, whatever the environment it was started in: an
// exclusive lock on a file in $XDG_RUNTIME_DIR (the user's own folder for such files), else in
// /run/user/<uid> where the system made that folder for the user (a start without the session's
// variables), else in the temporary folder under a name that carries the user's id. The lock goes
// with its holder or with the process, however it ends.
#include <string>
#include <utility>

namespace platform {

// The lock file's path for Name.
std::string InstanceLockPath(const std::string& Name);

enum class InstanceLock {
  Taken,          // this process holds it now
  HeldElsewhere,  // another process holds it
  Unavailable,    // no lock could be made (a file of someone else's, no folder): go on unguarded
};

// Takes the lock for the rest of the process's life; a second call in the same process answers
// HeldElsewhere. The file is never followed through a link and must belong to this user.
InstanceLock LockInstance(const std::string& Name);

// The same lock, held as long as the object lives.
class InstanceLockHolder {
 public:
  explicit InstanceLockHolder(std::string Name) : name_(std::move(Name)) {}
  ~InstanceLockHolder();
  InstanceLockHolder(const InstanceLockHolder&) = delete;
  InstanceLockHolder& operator=(const InstanceLockHolder&) = delete;

  // Taken when held, now or by an earlier call; otherwise as LockInstance.
  InstanceLock Take();
  bool Held() const { return fd_ >= 0; }

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace platform
