#include "platform/elevation.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// Starts argv detached: a middle child starts the program in a new session and exits at once,
// so the program is adopted by init (it outlives us and never becomes our zombie). A pipe that
// closes on exec tells whether the exec itself worked.
bool StartDetached(const std::vector<std::string>& argv) {
  std::vector<char*> raw;
  for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);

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
    const pid_t program = ::fork();
    if (program == 0) {
      ::execv(raw[0], raw.data());
      const int err = errno;
      (void)!::write(fds[1], &err, sizeof err);
      ::_exit(127);
    }
    if (program < 0) {
      const int err = errno;
      (void)!::write(fds[1], &err, sizeof err);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t got;
  do {
    got = ::read(fds[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  ::close(fds[0]);
  return got == 0;  // closed by a successful exec, nothing written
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
  return StartDetached(argv);
}

}  // namespace platform
