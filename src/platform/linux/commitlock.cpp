#include "platform/linux/commitlock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/machinetag.h"

namespace platform {

namespace {

// A commit holds the lock for a check, a rename and a short read; a minute means the other
// holder is stuck (a hung network mount), and waiting longer helps nobody.
constexpr auto kLongestWait = std::chrono::seconds(60);
// A lock file is read to see whether its owner still runs only once it is older than a commit
// takes: an rclone mount with a full cache brings a file back when it is removed while another
// program has it open. One older than a stuck holder would wait for is given up whoever owns it.
constexpr time_t kReadAfter = 5;
constexpr time_t kStaleAge = 120;

bool Refused(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL;
}

void Pause(int round) { std::this_thread::sleep_for(std::chrono::milliseconds(round < 10 ? 5 : 50)); }

// The process's start time in clock ticks since boot: with the pid it names one process, even after
// the pid has been reused.
std::string StartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');  // the command name may hold blanks and brackets
  if (close == std::string::npos) return {};
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int k = 3; k <= 22 && fields >> field; ++k)
    if (k == 22) return field;
  return {};
}

std::string BootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

std::string ReadSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[256];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// Whether the program that wrote this lock file content is gone: the lock is then left over from
// a crash. Its name carries this computer's tag, so its owner ran here.
bool OwnerGone(const std::string& content) {
  std::istringstream in(content);
  std::string boot, start;
  long pid = 0;
  if (!(in >> boot >> pid >> start) || pid <= 0) return false;
  if (boot != BootId()) return true;
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return true;
  return StartTime(pid_t(pid)) != start;
}

}  // namespace

std::string CommitLockFileName() { return ".sorvane-commit." + MachineTag() + ".lock"; }

CommitLock::CommitLock(const std::string& folder, CommitLockKind kind, std::string& error) {
  if (kind == CommitLockKind::Folder) {
    bool refused = false;
    if (TakeFolder(folder, error, refused) || !refused) return;
  }
  TakeLockFile(folder, error);
}

CommitLock::~CommitLock() {
  if (folderFd_ >= 0) ::close(folderFd_);  // the lock goes with the descriptor
  // Removed only while it still holds what we wrote: never another program's lock.
  if (!lockFile_.empty() && ReadSmallFile(lockFile_) == content_) ::unlink(lockFile_.c_str());
}

bool CommitLock::TakeFolder(const std::string& folder, std::string& error, bool& refused) {
  // A lock on the folder itself, not on a file in it: a FUSE or network file system keeps it in
  // this computer's kernel, which is where the other holders are, and a crashed holder's lock
  // vanishes with it.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    refused = errno == EACCES;
    error = strerror(errno);
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + kLongestWait;
  for (int round = 0;; ++round) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      folderFd_ = fd;
      return true;
    }
    const int reason = errno;
    if (reason != EWOULDBLOCK && reason != EINTR) {
      refused = Refused(reason);
      error = strerror(reason);
      break;
    }
    if (std::chrono::steady_clock::now() > until) {
      error = strerror(EBUSY);
      break;
    }
    Pause(round);
  }
  ::close(fd);
  return false;
}

bool CommitLock::TakeLockFile(const std::string& folder, std::string& error) {
  const std::string path = folder + "/" + CommitLockFileName();
  std::ostringstream mine;
  mine << BootId() << ' ' << ::getpid() << ' ' << StartTime(::getpid()) << ' ' << std::this_thread::get_id()
       << '\n';
  const std::string content = mine.str();
  const auto until = std::chrono::steady_clock::now() + kLongestWait;
  for (int round = 0;; ++round) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const bool written = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
      const bool closed = ::close(fd) == 0;
      if (written && closed) {
        lockFile_ = path;
        content_ = content;
        return true;
      }
      error = strerror(errno);
      ::unlink(path.c_str());
      return false;
    }
    if (errno != EEXIST && errno != EINTR) {
      error = strerror(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() > until) {
      error = strerror(EBUSY);
      return false;
    }
    struct stat st {};
    const time_t age = ::lstat(path.c_str(), &st) == 0 ? ::time(nullptr) - st.st_mtime : 0;
    if (age > kStaleAge || (age > kReadAfter && OwnerGone(ReadSmallFile(path)))) {
      // Looked at again just before the removal: a program that broke the same stale lock a
      // moment ago may have put its own in its place.
      struct stat now {};
      if (::lstat(path.c_str(), &now) == 0 && now.st_mtim.tv_sec == st.st_mtim.tv_sec &&
          now.st_mtim.tv_nsec == st.st_mtim.tv_nsec && now.st_size == st.st_size &&
          ::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = strerror(errno);
        return false;
      }
      continue;
    }
    Pause(round);
  }
}

}  // namespace platform
