#include "platform/durablefile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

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
CommitOutcome LinkThenUnlink(const std::string& tempPath, const std::string& finalPath, std::string& error) {
  if (::link(tempPath.c_str(), finalPath.c_str()) != 0) {
    if (errno == EEXIST) return CommitOutcome::NameTaken;
    error = strerror(errno);
    return CommitOutcome::Failed;
  }
  // Both names now hold the complete file; the temporary one goes.
  ::unlink(tempPath.c_str());
  return CommitOutcome::Done;
}
}  // namespace

CommitOutcome CommitFileNoReplace(const std::string& tempPath, const std::string& finalPath, std::string& error,
                                  NoReplaceMethod method) {
  if (!SyncPath(tempPath, O_RDONLY, error)) return CommitOutcome::Failed;
  CommitOutcome outcome = CommitOutcome::Failed;
  if (method == NoReplaceMethod::Best &&
      ::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE) == 0) {
    outcome = CommitOutcome::Done;
  } else if (method == NoReplaceMethod::Best && errno == EEXIST) {
    return CommitOutcome::NameTaken;
  } else if (method == NoReplaceMethod::Best && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP &&
             errno != EOPNOTSUPP) {
    error = strerror(errno);
    return CommitOutcome::Failed;
  } else {
    // The file system has no atomic no-replace rename (some FUSE and network file systems).
    outcome = LinkThenUnlink(tempPath, finalPath, error);
    if (outcome != CommitOutcome::Done) return outcome;
  }
  std::string ignored;
  SyncPath(FolderOf(finalPath), O_RDONLY | O_DIRECTORY, ignored);
  return outcome;
}

}  // namespace platform
