#include "platform/linux/startdetached.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform::detail {

std::string RuntimeBase = "/run/user";

// The environment of a program started as another account, made from that account's session
// alone: never the caller's (root's, or whatever sudo -E carried) with a few names replaced. The
// session bus is the one of the account's login when its socket is there; a program without an
// address would start a bus of its own, where another copy of it could not be seen.
std::vector<std::string> EnvironmentFor(const UserAccount& as) {
  std::vector<std::string> env{"HOME=" + as.Home, "PATH=/usr/local/bin:/usr/bin:/bin:/usr/games",
                               "SHELL=" + (as.Shell.empty() ? std::string("/bin/sh") : as.Shell)};
  if (!as.Name.empty()) {
    env.push_back("USER=" + as.Name);
    env.push_back("LOGNAME=" + as.Name);
  }
  const std::string runtime = RuntimeBase + "/" + std::to_string(as.Uid);
  struct stat st {};
  if (::lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == as.Uid) {
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    const std::string bus = runtime + "/bus";
    if (::lstat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == as.Uid)
      env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus);
  }
  env.insert(env.end(), as.Session.begin(), as.Session.end());
  return env;
}

namespace {

// The command name the kernel gives a process running path (its last component, 15 bytes).
std::string CommandNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 15);
}

// Whether a process's command name (from /proc, readable even for root's processes) is name:
// 1 yes, 0 no, -1 unknown. The middle child of a threaded program may call only
// async-signal-safe functions, so nothing here allocates.
int HasCommandName(pid_t pid, const std::string& name) {
  char path[32] = "/proc/";
  std::size_t at = 6;
  char digits[16];
  int count = 0;
  for (unsigned long v = static_cast<unsigned long>(pid);; v /= 10) {
    digits[count++] = char('0' + v % 10);
    if (v < 10) break;
  }
  while (count > 0) path[at++] = digits[--count];
  std::memcpy(path + at, "/stat", 6);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0) return -1;
  const auto* open = static_cast<const char*>(std::memchr(buf, '(', std::size_t(n)));
  const auto* close = static_cast<const char*>(::memrchr(buf, ')', std::size_t(n)));
  if (!open || !close || close < open) return -1;
  const std::size_t length = std::size_t(close - open - 1);
  return length == name.size() && std::memcmp(open + 1, name.data(), length) == 0 ? 1 : 0;
}

int ReadInt(int fd, int& value) {
  ssize_t got;
  do {
    got = ::read(fd, &value, sizeof value);
  } while (got < 0 && errno == EINTR);
  return int(got);
}

// What the middle child reports when the elevator ended without starting the program.
constexpr int kElevationRefused = -1;

// The middle child's watch over the elevator: it has run when its command name changes (it
// replaced itself with the program) or when it ends with another status than 126 (declined)
// or 127 (failed); past the wait it is taken as started.
bool ElevatorRefused(pid_t elevator, const std::string& elevatorName, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(elevator, &status, WNOHANG);
    if (done == elevator)
      return WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127);
    if (done < 0 && errno != EINTR) return false;
    if (HasCommandName(elevator, elevatorName) == 0) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(20000);
  }
}

}  // namespace

bool StartDetached(const std::vector<std::string>& argv, const UserAccount* As, const std::string& folder,
                   std::chrono::milliseconds elevatorWait) {
  if (argv.empty()) return false;
  const std::string elevatorName = CommandNameOf(argv[0]);  // made before fork: no allocation after
  // Everything the children need is prepared here: after fork only async-signal-safe calls.
  std::vector<char*> raw;
  for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  std::vector<std::string> envStrings;
  std::vector<char*> envp;
  std::vector<gid_t> groups;
  if (As) {
    envStrings = EnvironmentFor(*As);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    int count = 64;
    groups.resize(count);
    if (!As->Name.empty() && ::getgrouplist(As->Name.c_str(), As->Gid, groups.data(), &count) < 0) {
      groups.resize(count);
      ::getgrouplist(As->Name.c_str(), As->Gid, groups.data(), &count);
    }
    groups.resize(As->Name.empty() ? 1 : static_cast<std::size_t>(count));
    if (As->Name.empty()) groups[0] = As->Gid;
  }
  const std::string dir = As ? As->Home : folder;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (middle == 0) {
    ::close(fds[0]);
    ::setsid();
    int exec[2];
    if (::pipe2(exec, O_CLOEXEC) != 0) {
      const int err = errno;
      (void)!::write(fds[1], &err, sizeof err);
      ::_exit(0);
    }
    const pid_t program = ::fork();
    if (program == 0) {
      ::close(exec[0]);
      int err = 0;
      if (As && (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(As->Gid) != 0 ||
                 ::setuid(As->Uid) != 0))
        err = errno ? errno : EPERM;
      // Nothing of ours reaches a program started for somebody else: not root's terminal or
      // log on its standard streams, nor any descriptor we opened without close-on-exec.
      if (!err && As) {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0)
          err = errno ? errno : EBADF;
        if (null > 2) ::close(null);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
      }
      if (!err && !dir.empty() && ::chdir(dir.c_str()) != 0) {
        // A missing home is no reason not to start; the program runs where we are.
      }
      if (!err) {
        if (As)
          ::execve(raw[0], raw.data(), envp.data());
        else
          ::execv(raw[0], raw.data());
        err = errno;
      }
      (void)!::write(exec[1], &err, sizeof err);
      ::_exit(127);
    }
    ::close(exec[1]);
    int err = program < 0 ? errno : 0;
    if (program > 0 && ReadInt(exec[0], err) <= 0) err = 0;  // closed by a successful exec
    ::close(exec[0]);
    if (err == 0 && elevatorWait.count() > 0 && ElevatorRefused(program, elevatorName, elevatorWait))
      err = kElevationRefused;
    if (err != 0) (void)!::write(fds[1], &err, sizeof err);
    ::_exit(0);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  const int got = ReadInt(fds[0], err);
  ::close(fds[0]);
  return got == 0;  // closed by a successful exec, nothing written
}

}  // namespace platform::detail
