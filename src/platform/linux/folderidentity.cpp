#include "platform/folderidentity.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <deque>

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

namespace platform {

namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit on links in one walk

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + '/' + name;
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

void AppendNames(const std::string& path, std::deque<std::string>& names, bool atFront) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (atFront)
    names.insert(names.begin(), parts.begin(), parts.end());
  else
    names.insert(names.end(), parts.begin(), parts.end());
}

// Whether names in Folder may match another letter case: the file systems of other systems
// (FAT, exFAT, NTFS, network shares; through FUSE as well) and ext4/f2fs folders marked casefold.
bool MayIgnoreCase(const std::string& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case 0x2011BAB0UL:  // exfat
    case 0x5346544EUL:  // ntfs
    case 0x7366746EUL:  // ntfs3
    case 0xFF534D42UL:  // cifs
    case 0xFE534D42UL:  // smb2
    case SMB_SUPER_MAGIC:
    case 0x65735546UL:  // fuse: exFAT, NTFS and others are often mounted through it
      return true;
    case EXT4_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC: {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) return false;
      int flags = 0;
      const bool folded = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
      ::close(fd);
      return folded;
    }
    default:
      return false;
  }
}

bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && !b[i];
}

// Name as Folder lists it: the typed name when listed, else the one listed name it matches.
std::string ListedName(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return name;
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (name == entry->d_name) {
      found = name;
      break;
    }
    if (found.empty() && SameIgnoringAsciiCase(name, entry->d_name)) found = entry->d_name;
  }
  ::closedir(dir);
  return found.empty() ? name : found;
}

}  // namespace

std::string ResolvedFolderPath::Joined() const {
  std::string path = existing;
  for (const std::string& name : missing) path = Join(path, name);
  return path;
}

ResolvedFolderPath ResolveFolderPath(const std::string& Path) {
  std::deque<std::string> names;
  if (Path.empty() || Path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd)) AppendNames(cwd, names, false);
  }
  AppendNames(Path, names, false);

  ResolvedFolderPath out{"/", {}};
  int links = 0;
  while (!names.empty()) {
    const std::string name = std::move(names.front());
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (!out.missing.empty())
        out.missing.pop_back();
      else
        out.existing = Parent(out.existing);  // existing holds no link: its parent is the real one
      continue;
    }
    if (!out.missing.empty()) {
      out.missing.push_back(name);
      continue;
    }
    const std::string next = Join(out.existing, name);
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      out.missing.push_back(name);  // not there yet, or out of reach: taken as written
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
      const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
      if (n <= 0 || ++links > kMaxLinks) {
        out.missing.push_back(name);
        continue;
      }
      target.resize(static_cast<std::size_t>(n));
      if (target[0] == '/') out.existing = "/";
      AppendNames(target, names, true);
      continue;
    }
    out.existing = Join(out.existing, MayIgnoreCase(out.existing) ? ListedName(out.existing, name) : name);
  }
  return out;
}

std::vector<FolderIdentity> IdentityChain(const std::string& Existing) {
  std::vector<FolderIdentity> chain;
  int fd = ::open(Existing.c_str(), O_PATH | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
    // A file: itself, then the folder it lies in.
    chain.push_back({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
    ::close(fd);
    fd = ::open(Parent(Existing).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  while (fd >= 0) {
    if (::fstat(fd, &st) != 0) break;
    const FolderIdentity id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (!chain.empty() && chain.back() == id) break;  // the root's ".." is the root
    chain.push_back(id);
    const int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = up;
  }
  if (fd >= 0) ::close(fd);
  return chain;
}

}  // namespace platform
