#include "platform/folderidentity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <map>
#include <optional>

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

// Whether names on the device may match another letter case under identities of their own: a
// FUSE file system numbers its nodes by name (exfat-fuse, ntfs-3g on a case-insensitive volume).
bool NamesMayDifferInCaseOnly(const std::string& folder) {
  struct statfs fs {};
  return ::statfs(folder.c_str(), &fs) == 0 && static_cast<unsigned long>(fs.f_type) == 0x65735546UL;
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

ResolvedFolderPath ResolveFolderPath(const std::string& Path, IdentityCache* Cache) {
  std::deque<std::string> names;
  if (Path.empty() || Path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd)) AppendNames(cwd, names, false);
  }
  AppendNames(Path, names, false);

  ResolvedFolderPath out{"/", {}};
  int links = 0;
  // The file system of out.existing, when known, and whether it is FUSE, by device.
  std::optional<dev_t> device;
  std::map<dev_t, bool> fuse;
  while (!names.empty()) {
    const std::string name = std::move(names.front());
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (!out.missing.empty())
        out.missing.pop_back();
      else
        out.existing = Parent(out.existing);  // existing holds no link: its parent is the real one
      device.reset();
      continue;
    }
    if (!out.missing.empty()) {
      out.missing.push_back(name);
      continue;
    }
    const std::string next = Join(out.existing, name);
    if (Cache) {
      if (const auto known = Cache->steps.find(next); known != Cache->steps.end()) {
        out.existing = known->second.first;
        device = static_cast<dev_t>(known->second.second);
        continue;
      }
    }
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
      if (target[0] == '/') out.existing = "/", device.reset();
      AppendNames(target, names, true);
      continue;
    }
    if (!device) {
      struct stat here {};
      if (::stat(out.existing.c_str(), &here) == 0) device = here.st_dev;
    }
    bool listed = false;
    if (device) {
      const auto known = fuse.find(*device);
      listed = known != fuse.end()
                   ? known->second
                   : fuse.emplace(*device, NamesMayDifferInCaseOnly(out.existing)).first->second;
    }
    out.existing = Join(out.existing, listed ? ListedName(out.existing, name) : name);
    device = st.st_dev;
    if (Cache)
      Cache->steps.emplace(next, std::make_pair(out.existing, static_cast<std::uint64_t>(st.st_dev)));
  }
  return out;
}

std::vector<FolderIdentity> IdentityChain(const std::string& Existing, IdentityCache* Cache) {
  if (Cache) {
    if (const auto known = Cache->chains.find(Existing); known != Cache->chains.end()) return known->second;
  }
  struct stat st {};
  if (::stat(Existing.c_str(), &st) != 0) return {};
  std::vector<FolderIdentity> chain{
      {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
  if (Existing != "/") {
    const std::vector<FolderIdentity> above = IdentityChain(Parent(Existing), Cache);
    chain.insert(chain.end(), above.begin(), above.end());
  }
  if (Cache) Cache->chains.emplace(Existing, chain);
  return chain;
}

}  // namespace platform
