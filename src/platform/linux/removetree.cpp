// RemoveTree: a folder and everything below it, at any depth, without leaving its file system.
//
// Every step is taken relative to an open folder (openat with O_NOFOLLOW, unlinkat), so no path
// ever grows with the tree's depth and a link is never followed. The walk keeps an explicit stack
// of the folders on the way down, not the C stack, and holds at most kOpenFolders of them open:
// deeper, the oldest open one is closed. Coming back up to a closed folder, it is opened again as
// ".." of its child and used only when it is the very folder (device and inode) that was left
// there; a tree moved meanwhile stops the removal with an error instead of removing elsewhere.
// A folder on another file system (a mount point, or a bind mount of the same one) is neither
// entered nor removed: the rest is, and the call fails naming it, so that the caller keeps the
// folder that holds it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/nodeinfo.h"
#include "platform/rawfiles.h"

namespace platform {

namespace {

constexpr std::size_t kOpenFolders = 32;
// A path in a message is cut to its end beyond this: deep trees have paths of many kilobytes.
constexpr std::size_t kShownPath = 400;
// The reason given for a mount point (a file bind-mounted onto a name too) left in place.
constexpr char kMountPoint[] = "is a mount point, left as it is";

struct Folder {
  int fd = -1;  // -1 while closed (see kOpenFolders)
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;                // in its parent
  std::vector<std::string> names;  // what it held when it was listed
  std::size_t next = 0;            // the next of names to remove
  bool kept = false;               // something below it could not go
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Whether st (a folder's) is the root of a mount: another device than its parent, or a mount of
// the same file system (a bind mount), which only statx tells.
bool IsMountRoot(int fd, const struct stat& st, dev_t parentDevice) {
  if (st.st_dev != parentDevice) return true;
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, 0, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
  return false;
}

// Every name of the open folder but "." and ".."; the folder's fd stays open.
bool ListOpen(int fd, std::vector<std::string>& names, std::string& error) {
  names.clear();
  const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return FailWithErrno(error);
  DIR* dir = ::fdopendir(own);
  if (dir == nullptr) {
    ::close(own);
    return FailWithErrno(error);
  }
  return ReadNamesAndClose(dir, names, error);
}

class Removal {
 public:
  explicit Removal(const std::string& top) : top_(top) {}
  ~Removal() {
    for (Folder& f : stack_) CloseFd(f.fd);
  }

  // Empties the open folder fd (st its stat); false when anything stayed (error_ says the first).
  bool Empty(int fd, const struct stat& st) {
    if (!Enter(fd, st, "")) return false;
    while (!stack_.empty()) {
      Folder& here = stack_.back();
      if (here.next < here.names.size()) {
        const std::string name = here.names[here.next++];
        RemoveEntry(name);
        continue;
      }
      Leave();
    }
    return error_.empty();
  }

  const std::string& Error() const { return error_; }

 private:
  // The path of name in the folder on top of the stack (or of that folder), for messages.
  std::string Shown(const std::string& name) const {
    std::string path = top_;
    for (std::size_t i = 1; i < stack_.size(); ++i) path += '/' + stack_[i].name;
    if (!name.empty()) path += '/' + name;
    if (path.size() > kShownPath) path = "..." + path.substr(path.size() - kShownPath);
    return path;
  }

  void Note(const std::string& name, const std::string& why) {
    for (Folder& f : stack_) f.kept = true;
    if (error_.empty()) error_ = Shown(name) + ": " + why;
  }
  void NoteErrno(const std::string& name) { Note(name, ErrorText(errno)); }

  // Pushes an open folder and lists it; takes fd.
  bool Enter(int fd, const struct stat& st, const std::string& name) {
    // Owner's rights to list it and remove from it (an extracted archive may have taken them).
    // Where that fails, the removals below say why.
    if ((st.st_mode & 0700) != 0700) ::fchmod(fd, (st.st_mode & 07777) | 0700);
    Folder f;
    f.fd = fd;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.name = name;
    std::string why;
    if (!ListOpen(fd, f.names, why)) {
      ::close(fd);
      Note(name, why);
      return false;
    }
    stack_.push_back(std::move(f));
    // Deep trees: only the last kOpenFolders stay open.
    if (stack_.size() > kOpenFolders) CloseFd(stack_[stack_.size() - kOpenFolders - 1].fd);
    return true;
  }

  void RemoveEntry(const std::string& name) {
    const int parent = stack_.back().fd;
    // Anything but a folder goes at once; a link is removed, never followed.
    if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return;
    if (errno == EBUSY) return Note(name, kMountPoint);
    if (errno != EISDIR && errno != EPERM) return NoteErrno(name);
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
      // A folder without read permission: open it up (fchmodat never follows a link here).
      if (::fchmodat(parent, name.c_str(), 0700, AT_SYMLINK_NOFOLLOW) == 0)
        fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      if (errno == ENOENT) return;
      if (errno == ENOTDIR || errno == ELOOP) {
        // Changed into something else since: remove that.
        if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return;
      }
      return NoteErrno(name);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const int why = errno;
      ::close(fd);
      errno = why;
      return NoteErrno(name);
    }
    if (IsMountRoot(fd, st, stack_.back().device)) {
      ::close(fd);
      return Note(name, kMountPoint);
    }
    Enter(fd, st, name);
  }

  // Pops the folder on top, empty now, and removes it from its parent.
  void Leave() {
    Folder done = std::move(stack_.back());
    stack_.pop_back();
    if (stack_.empty()) {
      CloseFd(done.fd);
      return;  // the top itself: the caller removes it
    }
    Folder& parent = stack_.back();
    if (parent.fd < 0 && !Reopen(done, parent)) {
      CloseFd(done.fd);
      // Nothing above can be reached safely any more.
      for (Folder& f : stack_) f.next = f.names.size();
      return;
    }
    CloseFd(done.fd);
    if (done.kept) return;
    if (::unlinkat(parent.fd, done.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) NoteErrno(done.name);
  }

  // Opens parent again as ".." of child, only when it is still the folder left there.
  bool Reopen(const Folder& child, Folder& parent) {
    const int fd = ::openat(child.fd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      Note(child.name, ErrorText(errno));
      return false;
    }
    if (st.st_dev != parent.device || st.st_ino != parent.inode) {
      ::close(fd);
      Note(child.name, "moved while it was being removed");
      return false;
    }
    parent.fd = fd;
    return true;
  }

  std::string top_;
  std::vector<Folder> stack_;
  std::string error_;
};

}  // namespace

bool RemoveTree(const std::string& path, std::string& error) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  if (errno == EBUSY) {
    error = path + ": " + kMountPoint;
    return false;
  }
  if (errno != EISDIR && errno != EPERM && errno != ENOTDIR) return FailWithErrno(error);
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES && ::chmod(path.c_str(), 0700) == 0)
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || FailWithErrno(error);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    FailWithErrno(error);
    ::close(fd);
    return false;
  }
  if (IsMountRoot(fd, st, st.st_dev)) {
    ::close(fd);
    error = path + ": " + kMountPoint;
    return false;
  }
  Removal removal(path);
  if (!removal.Empty(fd, st)) {
    error = removal.Error();
    return false;
  }
  return ::rmdir(path.c_str()) == 0 || errno == ENOENT || FailWithErrno(error);
}

}  // namespace platform
