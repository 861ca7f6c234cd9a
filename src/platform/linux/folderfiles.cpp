#include "platform/folderfiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/nodeinfo.h"

namespace platform {

namespace {

bool Fail(std::string& error) { return FailWithErrno(error); }
void Fill(const struct stat& st, NodeInfo& info) { FillNodeInfo(st, info); }

}  // namespace

int OpenFolder(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(error);
  return fd;
}

int OpenFolderAt(int folder, const std::string& relative, std::string& error) {
  int fd = ::openat(folder, relative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail(error);
  return fd;
}

bool ListFolder(int folder, std::vector<std::string>& names, std::string& error) {
  names.clear();
  // The listing gets a descriptor of its own: closedir closes it, the caller's stays open.
  int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return Fail(error);
  DIR* dir = ::fdopendir(own);
  if (dir == nullptr) {
    Fail(error);
    ::close(own);
    return false;
  }
  return ReadNamesAndClose(dir, names, error);
}

bool InspectAt(int folder, const std::string& name, bool follow, NodeInfo& info, std::string& error) {
  struct stat st;
  info = NodeInfo{};
  if (::fstatat(folder, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || errno == ENOTDIR ? true : Fail(error);
  Fill(st, info);
  return true;
}

bool MakeFolderAt(int folder, const std::string& relative, std::string& error, bool* existed) {
  if (::mkdirat(folder, relative.c_str(), 0777) == 0) return true;
  if (existed) *existed = errno == EEXIST;
  return Fail(error);
}

int CreateNewFileAt(int folder, const std::string& name, std::uint32_t mode, std::string& error, bool* existed) {
  int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
  if (fd < 0) {
    if (existed) *existed = errno == EEXIST;
    Fail(error);
  }
  return fd;
}

bool RemoveFileAt(int folder, const std::string& name, std::string& error) {
  return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT || Fail(error);
}

int OpenAndInspect(const std::string& path, NodeInfo& info, std::string& error) {
  // Non-blocking for the open: a fifo put there meanwhile must not make it wait forever. A
  // regular file ignores the flag, so only other kinds get it taken off again.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    Fail(error);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    Fail(error);
    ::close(fd);
    return -1;
  }
  Fill(st, info);
  if (!S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::int64_t ReadOnce(int fd, std::int64_t offset, char* into, std::int64_t size, std::string& error) {
  for (;;) {
    ssize_t n = ::pread(fd, into, size_t(std::min<std::int64_t>(size, 1 << 30)), off_t(offset));
    if (n >= 0) return n;
    if (errno != EINTR) {
      Fail(error);
      return -1;
    }
  }
}

std::optional<std::uint32_t> CreationMask() {
  // umask() itself can only be read by changing it, which would race with other threads.
  FILE* status = ::fopen("/proc/self/status", "re");
  if (!status) return std::nullopt;
  char line[256];
  std::optional<std::uint32_t> mask;
  while (::fgets(line, sizeof line, status)) {
    unsigned value = 0;
    if (::sscanf(line, "Umask: %o", &value) == 1) {
      mask = value & 0777;
      break;
    }
  }
  ::fclose(status);
  return mask;
}

}  // namespace platform
