#pragma once
// An exclusive advisory lock (flock) on a file, for work that two programs of the same user must
// not do at once. The file is made when missing, never followed through a link, and must belong to
// this user. The lock goes with the object, or with the process however it ends.
#include <string>

namespace platform {

class FileLock {
 public:
  // Blocking: waits until the lock is free. Otherwise takes it only if it is free now.
  FileLock(const std::string& Path, bool Blocking);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // False when the file could not be opened or another holder has the lock.
  bool Held() const { return fd >= 0; }

 private:
  int fd = -1;
};

// Whether someone holds an exclusive lock on Path now; a missing file is not locked. Never waits.
bool LockedElsewhere(const std::string& Path);

}  // namespace platform
