#include "platform/mountpoints.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

#include "platform/linux/nodeinfo.h"

namespace platform {

namespace {

// File systems that show the kernel's state, not anybody's files: reading them can hang, fail
// for lack of rights (even root's) or never end.
bool IsPseudoFileSystem(std::uint64_t type) {
  switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case HUGETLBFS_MAGIC:
    case 0x62656570:  // configfs
    case 0x19800202:  // mqueue
    case 0x65735543:  // fusectl
      return true;
    default:
      return false;
  }
}

void FillFromStatx(const struct statx& sx, NodeInfo& info) {
  const mode_t mode = sx.stx_mode;
  if (S_ISREG(mode))
    info.type = NodeType::File;
  else if (S_ISDIR(mode))
    info.type = NodeType::Folder;
  else if (S_ISLNK(mode))
    info.type = NodeType::Link;
  else
    info.type = NodeType::Other;
  // The same numbers stat gives, so that identities from either compare.
  info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  info.inode = sx.stx_ino;
  info.mode = mode & 07777;
  info.size = std::int64_t(sx.stx_size);
  info.modifiedSeconds = sx.stx_mtime.tv_sec;
  info.modifiedNanoseconds = std::int32_t(sx.stx_mtime.tv_nsec);
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".")
         : slash == 0               ? std::string("/")
                                    : path.substr(0, slash);
}

// path with ".", ".." and doubled slashes taken out by their text alone.
std::string Lexical(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t next = path.find('/', at);
    if (next == std::string::npos) next = path.size();
    const std::string part = path.substr(at, next - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = next + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += '/' + p;
  return out.empty() ? std::string("/") : out;
}

bool Resolve(const std::string& path, std::string& real) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  real = resolved;
  ::free(resolved);
  return true;
}

}  // namespace

bool InspectEntryAt(int folder, const std::string& name, std::uint64_t folderDevice, NodeInfo& info,
                    bool& mountRoot, std::string& error) {
  info = NodeInfo{};
  mountRoot = false;
  struct statx sx;
  const unsigned wanted = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME;
  if (::statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &sx) == 0) {
    FillFromStatx(sx, info);
    if (info.type != NodeType::Link)
      mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0
                      ? (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0
                      : info.device != folderDevice;
    return true;
  }
  if (errno == ENOENT || errno == ENOTDIR) return true;
  if (errno != ENOSYS && errno != EPERM) return FailWithErrno(error);  // EPERM: a filter that forbids statx
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || errno == ENOTDIR ? true : FailWithErrno(error);
  FillNodeInfo(st, info);
  mountRoot = info.type != NodeType::Link && info.device != folderDevice;
  return true;
}

bool IsSystemFilesPath(const std::string& real) {
  for (const char* root : {"/proc", "/sys", "/dev"}) {
    const std::string r = root;
    if (real == r || real.compare(0, r.size() + 1, r + '/') == 0) return true;
  }
  return false;
}

bool LeadsToSystemFiles(const std::string& path) {
  // Each link of the chain by its own text, from the real folder it lies in: a way through
  // /proc/PID/root or /proc/self/cwd may resolve to an ordinary folder, or not at all for those
  // who may not look through it.
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    char text[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), text, sizeof text);
    if (n <= 0 || n >= ssize_t(sizeof text)) break;
    const std::string target(text, std::size_t(n));
    std::string folder = Parent(at);
    Resolve(folder, folder);
    at = Lexical(target[0] == '/' ? target : folder + '/' + target);
    if (IsSystemFilesPath(at)) return true;
  }
  std::string real;
  if (!Resolve(path, real)) return false;
  if (IsSystemFilesPath(real)) return true;
  struct statfs fs;
  return ::statfs(real.c_str(), &fs) == 0 && IsPseudoFileSystem(std::uint64_t(fs.f_type));
}

}  // namespace platform
