/*
 * Wraps the Linux file calls for the platform layer: a failure becomes false or -1, with errno's
 * text in error where the call takes one. Descriptors come from OpenForReading and CreateNewFile,
 * pass through the read, write and attribute calls, and end in SyncAndClose or Close. WriteAll and
 * WriteAt share one loop that carries on after short writes and interrupted calls, and ReadAt does
 * the same for reads. No state is kept between calls.
 */
#include "platform/rawfiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/nodeinfo.h"

namespace platform {

namespace {

bool Fail(std::string& error) { return FailWithErrno(error); }
void Fill(const struct stat& st, NodeInfo& info) { FillNodeInfo(st, info); }

// Writes all of size bytes through Write(at, length, bytes written so far), which may write less.
template <class W>
bool WriteLoop(const char* data, int64_t size, std::string& error, W Write) {
  // One call asks for at most 1 GiB, so 2.5 GiB takes three calls or more. Only bytes really
  // written move done forward.
  for (int64_t done = 0; done < size;) {
    const ssize_t n = Write(data + done, size_t(std::min<int64_t>(size - done, 1 << 30)), done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(error);
    // Without this, a call that writes nothing and reports no error would repeat forever; it is
    // reported as a full disk.
    if (n == 0) {
      error = ErrorText(ENOSPC);
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

std::string ErrorText(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);  // the GNU form returns the text
}

bool Inspect(const std::string& path, bool follow, NodeInfo& info, std::string& error) {
  struct stat st;
  info = NodeInfo{};
  // A missing path is an answer, not a failure: the result is true and info stays as reset above.
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
    return errno == ENOENT || errno == ENOTDIR ? true : Fail(error);
  Fill(st, info);
  return true;
}

bool InspectOpen(int fd, NodeInfo& info, std::string& error) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fail(error);
  Fill(st, info);
  return true;
}

bool ListNames(const std::string& folder, std::vector<std::string>& names, std::string& error) {
  names.clear();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return Fail(error);
  return ReadNamesAndClose(dir, names, error);
}

int OpenForReading(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    Fail(error);
    return -1;
  }
  // Non-blocking only for the open: a fifo put there meanwhile must not make it wait forever.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int CreateNewFile(const std::string& path, uint32_t mode, std::string& error) {
  // O_EXCL makes an existing name fail, even a dangling link, so no file is ever overwritten. The
  // umask still trims mode.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) Fail(error);
  return fd;
}

bool WriteAll(int fd, const char* data, int64_t size, std::string& error) {
  return WriteLoop(data, size, error, [&](const char* at, size_t n, int64_t) { return ::write(fd, at, n); });
}

// Unlike WriteAll, leaves the descriptor's own file position alone; each piece goes to offset plus
// what is already written.
bool WriteAt(int fd, int64_t offset, const char* data, int64_t size, std::string& error) {
  return WriteLoop(data, size, error, [&](const char* at, size_t n, int64_t done) {
    return ::pwrite(fd, at, n, off_t(offset + done));
  });
}

int64_t ReadAt(int fd, int64_t offset, char* into, int64_t size, std::string& error) {
  int64_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, into + got, size_t(std::min<int64_t>(size - got, 1 << 30)), off_t(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail(error);
      return -1;
    }
    // End of file gives a short count, not an error: 100 bytes asked at offset 50 of an 80-byte
    // file return 30.
    if (n == 0) break;
    got += n;
  }
  return got;
}

bool SetTimes(int fd, int64_t seconds, int32_t nanoseconds, std::string& error) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(seconds);
  times[1].tv_nsec = nanoseconds;
  return ::futimens(fd, times) == 0 || Fail(error);
}

bool SetMode(int fd, uint32_t mode, std::string& error) {
  // The mask drops the file type bits a stat mode carries: 0100644 becomes 0644.
  return ::fchmod(fd, mode & 07777) == 0 || Fail(error);
}

bool SetPathMode(const std::string& path, uint32_t mode, std::string& error) {
  return ::chmod(path.c_str(), mode & 07777) == 0 || Fail(error);
}

bool SyncAndClose(int fd, std::string& error) {
  // EINVAL means the descriptor's kind cannot be synced, which is not counted as a failure.
  bool ok = ::fsync(fd) == 0 || errno == EINVAL || Fail(error);
  // Close stands before ok so that the descriptor is released even after a failed sync. If both
  // fail, error holds the text of the close.
  return Close(fd, error) && ok;
}

// After EINTR Linux has already released the descriptor; a second close could hit one that another
// thread has just opened.
bool Close(int fd, std::string& error) {
  // Delayed write errors (a full disk on some file systems) show up here.
  return ::close(fd) == 0 || errno == EINTR || Fail(error);
}

bool MakeFolder(const std::string& path, std::string& error) {
  return ::mkdir(path.c_str(), 0777) == 0 || Fail(error);
}

bool MakeUniqueFolder(const std::string& prefix, std::string& created, std::string& error) {
  std::string pattern = prefix + "XXXXXX";
  // mkdtemp replaces the six X in place, so pattern holds the final name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return Fail(error);
  created = pattern;
  return true;
}

bool MoveEntry(const std::string& from, const std::string& to, std::string& error) {
  // The kernel checks and renames in one step, so an existing target fails with EEXIST instead of
  // being replaced.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return Fail(error);
  // File systems without the flag: look first (nothing else writes these folders meanwhile).
  struct stat st;
  // lstat, so that a dangling link at the target also counts as taken.
  if (::lstat(to.c_str(), &st) == 0) {
    error = ErrorText(EEXIST);
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0 || Fail(error);
}

bool RemoveFile(const std::string& path, std::string& error) {
  // A file that is already gone counts as removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT || Fail(error);
}

bool RemoveEmptyFolder(const std::string& path, std::string& error) {
  return ::rmdir(path.c_str()) == 0 || Fail(error);
}

bool ResolvePath(const std::string& path, std::string& resolved, std::string& error) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return Fail(error);
  resolved = real;
  ::free(real);
  return true;
}

bool SyncFileSystem(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(error);
  bool ok = ::syncfs(fd) == 0 || Fail(error);
  ::close(fd);
  return ok;
}

// Makes new, renamed or removed entries of the folder durable, which syncing the files alone does
// not promise.
bool SyncFolder(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(error);
  bool ok = ::fsync(fd) == 0 || errno == EINVAL || Fail(error);
  ::close(fd);
  return ok;
}

// False both when another open of the file holds the lock and on any other error. The lock goes
// when the last copy of the descriptor is closed.
bool TryLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace platform
