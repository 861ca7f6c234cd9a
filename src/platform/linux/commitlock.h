#pragma once
// Keeps two programs on this computer from committing into one folder at the same moment, where
// the file system has no atomic no-replace rename and the commit is check, rename, verify.
#include <string>

namespace platform {

enum class CommitLockKind {
  Folder,    // flock on the folder itself: nothing is written, and it goes with the process
  LockFile,  // a lock file made with O_EXCL, for file systems that refuse flock
};

class CommitLock {
 public:
  // Waits while another holder has it, up to about a minute; Held() is false after that or on
  // an error, with the reason in error. Folder falls back to LockFile when locks are refused.
  CommitLock(const std::string& folder, CommitLockKind kind, std::string& error);
  ~CommitLock();
  CommitLock(const CommitLock&) = delete;
  CommitLock& operator=(const CommitLock&) = delete;

  bool Held() const { return folderFd_ >= 0 || !lockFile_.empty(); }

 private:
  bool TakeFolder(const std::string& folder, std::string& error, bool& refused);
  bool TakeLockFile(const std::string& folder, std::string& error);

  int folderFd_ = -1;
  std::string lockFile_;  // the lock file made and to be removed
  std::string content_;   // what it holds, so that only our own is removed
};

// The lock file's name in a folder: hidden, with this computer's tag, so that the one another
// computer's program left in a synced folder never holds up this computer's commits, and no scan
// for archives or their temporary files matches it.
std::string CommitLockFileName();

}  // namespace platform
