#pragma once
// One running copy of a program per user where no session bus is there to tell: an exclusive
// lock on a file in $XDG_RUNTIME_DIR (the user's own folder for such files), else in the
// temporary folder under a name that carries the user's id. The lock lasts as long as the process
// and goes with it, however it ends.
#include <string>

namespace platform {

// The lock file's path for Name.
std::string InstanceLockPath(const std::string& Name);

enum class InstanceLock {
  Taken,       // this process holds it now
  HeldElsewhere,  // another process holds it
  Unavailable,    // no lock could be made (a file of someone else's, no folder): go on unguarded
};

// Takes the lock for the rest of the process's life; a second call in the same process answers
// HeldElsewhere. The file is never followed through a link and must belong to this user.
InstanceLock LockInstance(const std::string& Name);

}  // namespace platform
