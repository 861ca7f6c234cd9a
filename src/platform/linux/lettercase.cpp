#include "platform/lettercase.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/linux/nodeinfo.h"

namespace platform {

namespace {

constexpr unsigned long kCifsMagic = 0xFF534D42;
constexpr unsigned long kSmb2Magic = 0xFE534D42;
constexpr unsigned long kZfsMagic = 0x2FC12FC1;
// Names of a folder looked at for one to probe with, at most.
constexpr int kNamesLooked = 64;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The name with its ASCII letters' case swapped; empty when it holds none.
std::string Swapped(const std::string& name) {
  std::string swapped = name;
  bool any = false;
  for (char& c : swapped) {
    if (c >= 'a' && c <= 'z') {
      c = char(c - 'a' + 'A');
      any = true;
    } else if (c >= 'A' && c <= 'Z') {
      c = char(c - 'A' + 'a');
      any = true;
    }
  }
  return any ? swapped : std::string();
}

// Whether folder lists exactly name.
bool Lists(int folder, const std::string& name) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return true;     // cannot tell: taken as a name of its own
  DIR* dir = ::fdopendir(listing);  // owns listing from here
  if (dir == nullptr) {
    ::close(listing);
    return true;
  }
  bool found = false;
  while (const dirent* d = ::readdir(dir))
    if (name == d->d_name) {
      found = true;
      break;
    }
  ::closedir(dir);
  return found;
}

// Whether the swapped name finds the entry name does in folder: 1 when it is found but not listed
// (so it is that entry, whatever inode number a FUSE file system gives each name), 0 when it is
// not found or is an entry of its own, -1 when it cannot tell.
int SameEntry(int folder, const std::string& name) {
  const std::string swapped = Swapped(name);
  if (swapped.empty()) return -1;
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (::fstatat(folder, swapped.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
  return Lists(folder, swapped) ? 0 : 1;
}

// Probes by names already there: the folder's own in its parent (on the same file system), then
// those in it. -1 when none holds a letter.
int ProbeByNames(int fd, const std::string& path, const struct stat& st) {
  const std::string::size_type slash = path.find_last_of('/');
  if (slash != std::string::npos && slash + 1 < path.size()) {
    const std::string parentPath = slash == 0 ? std::string("/") : path.substr(0, slash);
    Fd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat ps;
    if (parent.Get() >= 0 && ::fstat(parent.Get(), &ps) == 0 && ps.st_dev == st.st_dev) {
      const int same = SameEntry(parent.Get(), path.substr(slash + 1));
      if (same >= 0) return same;
    }
  }
  const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return -1;
  DIR* dir = ::fdopendir(listing);  // owns listing from here
  if (dir == nullptr) {
    ::close(listing);
    return -1;
  }
  int answer = -1, looked = 0;
  while (const dirent* d = ::readdir(dir)) {
    if (++looked > kNamesLooked) break;
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    answer = SameEntry(fd, name);
    if (answer >= 0) break;
  }
  ::closedir(dir);
  return answer;
}

// Probes with a folder of its own, made and removed at once, where no name could tell.
int ProbeByFolderOfOwn(int fd) {
  char name[] = ".sorvane-lettercase-XXXXXX";
  // mkdtemp needs a path; the folder's own fd gives one through /proc.
  std::string pattern = "/proc/self/fd/" + std::to_string(fd) + "/" + name;
  if (::mkdtemp(pattern.data()) == nullptr) return -1;
  const std::string made = pattern.substr(pattern.find_last_of('/') + 1);
  const int same = SameEntry(fd, made);
  ::unlinkat(fd, made.c_str(), AT_REMOVEDIR);
  return same;
}

}  // namespace

bool IgnoresLetterCase(const std::string& folder, bool& ignores, std::string& error) {
  ignores = false;
  // The nearest folder that exists: where a missing one will be made.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  int fd = -1;
  for (;;) {
    fd = ::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) break;
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
      path = ".";
    else
      path = slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  if (fd < 0) return FailWithErrno(error);
  Fd open(fd);
  struct statfs fs;
  struct stat st;
  if (::fstatfs(fd, &fs) != 0 || ::fstat(fd, &st) != 0) return FailWithErrno(error);
  switch (static_cast<unsigned long>(fs.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case kCifsMagic:
    case kSmb2Magic:
      ignores = true;
      return true;
    default:
      break;
  }
  // ext4 and f2fs: a flag of the folder, inherited by the folders made in it.
  long flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL)) {
    ignores = true;
    return true;
  }
  switch (static_cast<unsigned long>(fs.f_type)) {
    // Always tell case apart, but for the flag above. NTFS (ntfs3, or ntfs-3g through FUSE)
    // does too unless mounted otherwise, which only a probe tells.
    case EXT4_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
    case kZfsMagic:
      return true;
    default:
      break;
  }
  int probed = ProbeByNames(fd, path, st);
  if (probed < 0) probed = ProbeByFolderOfOwn(fd);
  if (probed < 0) {
    // Nothing to look up and nothing can be made here: a restore could not write here either.
    error = path + ": " + ErrorText(EACCES);
    return false;
  }
  ignores = probed > 0;
  return true;
}

}  // namespace platform
