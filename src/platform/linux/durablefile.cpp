#include "platform/durablefile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/linux/checkedrename.h"

namespace platform {

namespace {

bool SyncPath(const std::string& path, int flags, std::string& error) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    error = strerror(errno);
    return false;
  }
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // EINVAL: this file system cannot sync; nothing to do
  if (!ok) error = strerror(errno);
  ::close(fd);
  return ok;
}

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool CommitFile(const std::string& tempPath, const std::string& finalPath, std::string& error) {
  if (!SyncPath(tempPath, O_RDONLY, error)) return false;
  if (::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
    error = strerror(errno);
    return false;
  }
  // The rename itself is durable only once the folder is flushed; the new file is already in
  // place, so a failure here is not worth failing the whole write for.
  std::string ignored;
  SyncPath(FolderOf(finalPath), O_RDONLY | O_DIRECTORY, ignored);
  return true;
}

namespace {

// Errors of link() that say the file system cannot make a second name (rclone gives EIO,
// exfat-fuse EPERM), as opposed to an answer about this name or this file.
bool CannotLink(int error) {
  return error == EPERM || error == EIO || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
         error == EINVAL || error == EMLINK;
}

CommitOutcome LinkThenUnlink(const std::string& tempPath, const std::string& finalPath, std::string& error,
                             bool& cannotLink) {
  if (::link(tempPath.c_str(), finalPath.c_str()) != 0) {
    if (errno == EEXIST) return CommitOutcome::NameTaken;
    cannotLink = CannotLink(errno);
    error = strerror(errno);
    return CommitOutcome::Failed;
  }
  // Both names now hold the complete file; the temporary one goes.
  ::unlink(tempPath.c_str());
  return CommitOutcome::Done;
}

CommitOutcome PutInPlace(const std::string& tempPath, const std::string& finalPath, std::string& error,
                         NoReplaceMethod method) {
  if (method == NoReplaceMethod::CheckedRename)
    return CheckedRename(tempPath, finalPath, CommitLockKind::Folder, error);
  if (method == NoReplaceMethod::CheckedRenameLockFile)
    return CheckedRename(tempPath, finalPath, CommitLockKind::LockFile, error);
  if (method == NoReplaceMethod::Best) {
    if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE) == 0)
      return CommitOutcome::Done;
    if (errno == EEXIST) return CommitOutcome::NameTaken;
    // EINVAL and the like: the file system has no atomic no-replace rename (FUSE, network).
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
      error = strerror(errno);
      return CommitOutcome::Failed;
    }
  }
  bool cannotLink = false;
  const CommitOutcome linked = LinkThenUnlink(tempPath, finalPath, error, cannotLink);
  if (linked != CommitOutcome::Failed || !cannotLink || method != NoReplaceMethod::Best) return linked;
  error.clear();
  return CheckedRename(tempPath, finalPath, CommitLockKind::Folder, error);
}

}  // namespace

CommitOutcome CommitFileNoReplace(const std::string& tempPath, const std::string& finalPath,
                                  std::string& error, NoReplaceMethod method) {
  if (!SyncPath(tempPath, O_RDONLY, error)) return CommitOutcome::Failed;
  const CommitOutcome outcome = PutInPlace(tempPath, finalPath, error, method);
  if (outcome != CommitOutcome::Done) return outcome;
  std::string ignored;
  SyncPath(FolderOf(finalPath), O_RDONLY | O_DIRECTORY, ignored);
  return outcome;
}

}  // namespace platform
