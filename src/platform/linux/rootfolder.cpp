#include "platform/rootfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

bool OnlyRootChanges(const struct stat& st, bool last) {
  if (st.st_uid != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  // Others may add entries to a sticky folder but never rename or remove root's. The folder
  // itself is another matter: nobody else may add files to the programs.
  return !last && (st.st_mode & S_ISVTX) != 0;
}

}  // namespace

std::string FolderOthersCanChange(const std::string& Path) {
  if (Path.empty() || Path[0] != '/') return Path;
  // Each step opens the next name below the folder already checked, never following a link, so
  // what is checked is what the path names.
  int dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Path;
  struct stat st {};
  std::string walked;
  std::size_t at = 1;
  bool ok = ::fstat(dir, &st) == 0;
  std::string bad = ok ? std::string() : std::string("/");
  while (ok) {
    while (at < Path.size() && Path[at] == '/') ++at;
    const std::size_t end = std::min(Path.find('/', at), Path.size());
    const bool last = end >= Path.size() || Path.find_first_not_of('/', end) == std::string::npos;
    if (at >= Path.size()) {  // the path is "/" itself or ends in "/"
      if (!OnlyRootChanges(st, true)) bad = walked.empty() ? "/" : walked;
      break;
    }
    const std::string name = Path.substr(at, end - at);
    if (name == "." || name == "..") {
      bad = Path;
      break;
    }
    // The folder we are in holds the next one: it must be root's alone, itself included.
    if (!OnlyRootChanges(st, false)) {
      bad = walked.empty() ? "/" : walked;
      break;
    }
    walked += "/" + name;
    const int next = ::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      if (errno != ENOENT) bad = walked;
      break;  // the rest does not exist yet: root will make it inside a folder checked above
    }
    ::close(dir);
    dir = next;
    if (::fstat(dir, &st) != 0 || S_ISLNK(st.st_mode)) {
      bad = walked;
      break;
    }
    if (last) {
      if (!OnlyRootChanges(st, true)) bad = walked;
      break;
    }
    at = end;
  }
  ::close(dir);
  return bad;
}

RootFolderFailure MakeRootFolders(const std::string& Path) {
  if (Path.empty() || Path[0] != '/') return {Path, EINVAL, false};
  int dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return {"/", errno, false};
  RootFolderFailure failure;
  std::string walked;
  std::size_t at = 1;
  for (;;) {
    while (at < Path.size() && Path[at] == '/') ++at;
    struct stat st {};
    if (::fstat(dir, &st) != 0) {
      failure = {walked.empty() ? "/" : walked, errno, false};
      break;
    }
    const bool last = at >= Path.size();
    if (!OnlyRootChanges(st, last)) {
      failure = {walked.empty() ? "/" : walked, 0, true};
      break;
    }
    if (last) break;
    const std::size_t end = std::min(Path.find('/', at), Path.size());
    const std::string name = Path.substr(at, end - at);
    walked += "/" + name;
    if (name == "." || name == "..") {
      failure = {walked, EINVAL, false};
      break;
    }
    bool made = false;
    if (::mkdirat(dir, name.c_str(), 0755) == 0)
      made = true;
    else if (errno != EEXIST) {
      failure = {walked, errno, false};
      break;
    }
    // O_PATH would not let us change the mode; a folder is opened for reading instead.
    const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      int error = errno;
      // A link is refused as "not a folder"; said as what it is, the reason makes sense to a user.
      struct stat link {};
      if (error == ENOTDIR && ::fstatat(dir, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
        error = ELOOP;
      failure = {walked, error, false};
      break;
    }
    ::close(dir);
    dir = next;
    // The umask may have taken bits that others need to run the programs.
    if (made && ::fchmod(dir, 0755) != 0) {
      failure = {walked, errno, false};
      break;
    }
    at = end;
  }
  ::close(dir);
  return failure;
}

}  // namespace platform
