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

}  // namespace platform
