#include "platform/linux/checkedrename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace platform {

namespace {

// How much of each end of the file is compared after the rename. Inode numbers cannot tell the
// file: an rclone mount numbers files by their path, so a file renamed gets the number of whatever
// held that name before. Size and both ends can: an archive's end holds the checksum of every entry.
constexpr off_t kEndBytes = 64 << 10;

std::function<void(const char*)>& StepHook() {
  static std::function<void(const char*)> hook;
  return hook;
}
void Step(const char* step) {
  if (StepHook()) StepHook()(step);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ReadAt(int fd, off_t at, off_t count, std::string& into) {
  const size_t start = into.size();
  into.resize(start + size_t(count));
  off_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, into.data() + start + done, size_t(count - done), at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // shorter than it said it was
      return false;
    }
    done += n;
  }
  return true;
}

// The file's size and the bytes at both its ends (the whole file when it is small).
bool Fingerprint(const std::string& path, std::string& print, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = strerror(errno);
    return false;
  }
  struct stat st {};
  int reason = 0;
  if (::fstat(fd, &st) != 0) {
    reason = errno;
  } else if (!S_ISREG(st.st_mode)) {
    reason = EEXIST;  // not a plain file: certainly not the one renamed
  } else {
    print = std::to_string(st.st_size) + ':';
    const bool read = st.st_size <= 2 * kEndBytes ? ReadAt(fd, 0, st.st_size, print)
                                                  : ReadAt(fd, 0, kEndBytes, print) &&
                                                        ReadAt(fd, st.st_size - kEndBytes, kEndBytes, print);
    if (!read) reason = errno;
  }
  ::close(fd);
  if (reason != 0) error = strerror(reason);
  return reason == 0;
}

}  // namespace

void SetCommitStepHookForTesting(std::function<void(const char* step)> hook) { StepHook() = std::move(hook); }

CommitOutcome CheckedRename(const std::string& tempPath, const std::string& finalPath, CommitLockKind lock,
                            std::string& error) {
  const CommitLock held(FolderOf(finalPath), lock, error);
  if (!held.Held()) return CommitOutcome::Failed;

  // lstat: a link there, even a dangling one, holds the name. On a file system that ignores
  // letter case it also finds the name in another case.
  struct stat st {};
  if (::lstat(finalPath.c_str(), &st) == 0) return CommitOutcome::NameTaken;
  if (errno != ENOENT) {
    error = strerror(errno);
    return CommitOutcome::Failed;
  }
  std::string ours;
  if (!Fingerprint(tempPath, ours, error)) return CommitOutcome::Failed;
  Step("name-checked");
  if (::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
    error = strerror(errno);
    return CommitOutcome::Failed;
  }
  Step("renamed");
  // Whatever lies under the name now is left alone: if it is not what was renamed, another writer
  // took the name and this commit failed.
  std::string there;
  if (!Fingerprint(finalPath, there, error)) return CommitOutcome::Failed;
  if (there != ours) {
    error = strerror(EEXIST);
    return CommitOutcome::Failed;
  }
  return CommitOutcome::Done;
}

}  // namespace platform
