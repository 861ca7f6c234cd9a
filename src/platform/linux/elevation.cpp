#include "platform/elevation.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace platform {

bool IsElevated() { return ::geteuid() == 0; }

std::vector<std::string> SplitCommandLine(const std::string& CommandLine) {
  std::vector<std::string> args;
  const std::string& s = CommandLine;
  const size_t n = s.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t i = 0;
  while (i < n && blank(s[i])) ++i;
  while (i < n) {
    std::string arg;
    bool quoted = false;
    size_t backslashes = 0;
    for (; i < n; ++i) {
      const char c = s[i];
      if (blank(c) && !quoted) break;
      if (c == '\\') {
        arg += c;
        ++backslashes;
        continue;
      }
      if (c != '"') {
        arg += c;
        backslashes = 0;
        continue;
      }
      // A quote: the backslashes before it are halved.
      arg.resize(arg.size() - backslashes / 2);
      if (backslashes % 2 == 1) {
        arg.back() = '"';  // the odd backslash escapes the quote
        backslashes = 0;
        continue;
      }
      backslashes = 0;
      // Count the quote run; the opening quote of a quoted group counts as part of it.
      int count = quoted ? 2 : 1;
      while (i + 1 < n && s[i + 1] == '"') {
        ++i;
        if (++count == 3) {
          arg += '"';
          count = 0;
        }
      }
      quoted = (count == 1);
    }
    args.push_back(arg);
    while (i < n && blank(s[i])) ++i;
  }
  return args;
}

ElevationMethod DefaultElevationMethod() {
  ElevationMethod method;
  method.AlreadyElevated = IsElevated();
  std::string path = "/usr/bin";
  if (const char* env = std::getenv("PATH"); env && *env) path = std::string(env) + ":/usr/bin";
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty() || folder[0] != '/') continue;  // a relative PATH entry is not trusted
    const std::string candidate = folder + "/pkexec";
    if (::access(candidate.c_str(), X_OK) == 0) {
      method.Elevator = candidate;
      break;
    }
  }
  return method;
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

// Starts argv detached: a middle child starts the program in a new session, so the program is
// adopted by init (it outlives us and never becomes our zombie). Pipes that close on exec tell
// whether the exec itself worked. With an elevator wait, the middle child stays until the
// elevator has started the program or refused to, and reports a refusal.
bool StartDetached(const std::vector<std::string>& argv, std::chrono::milliseconds elevatorWait) {
  std::vector<char*> raw;
  for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  const std::string elevatorName = CommandNameOf(argv[0]);  // made before fork: no allocation after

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
      ::execv(raw[0], raw.data());
      const int err = errno;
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
  int err = 0;
  const int got = ReadInt(fds[0], err);
  ::close(fds[0]);
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  return got == 0;  // nothing written: started
}

}  // namespace

bool RunAsAdmin(const std::string& Path, const std::string& Params) {
  return RunAsAdmin(Path, Params, DefaultElevationMethod());
}

bool RunAsAdmin(const std::string& Path, const std::string& Params, const ElevationMethod& Method) {
  if (Path.empty()) return false;
  std::vector<std::string> argv;
  if (Method.AlreadyElevated) {
    argv.push_back(Path);
  } else if (!Method.Elevator.empty()) {
    argv.push_back(Method.Elevator);
    argv.push_back(Path);
  } else {
    return false;
  }
  for (auto& a : SplitCommandLine(Params)) argv.push_back(std::move(a));
  return StartDetached(argv, Method.AlreadyElevated ? std::chrono::milliseconds(0) : Method.OutcomeWait);
}

}  // namespace platform
