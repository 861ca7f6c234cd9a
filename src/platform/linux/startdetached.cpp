#include "platform/linux/startdetached.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace platform::detail {

namespace {

// The environment of a program started as another account: the caller's, with the variables
// that name the account and its folders replaced.
std::vector<std::string> EnvironmentFor(const UserAccount& as) {
  std::vector<std::string> env;
  const std::string runtime = "/run/user/" + std::to_string(as.Uid);
  struct stat st {};
  const bool hasRuntime = ::stat(runtime.c_str(), &st) == 0 && st.st_uid == as.Uid;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    const std::string name = var.substr(0, var.find('='));
    if (name == "HOME" || name == "USER" || name == "LOGNAME" || name == "XDG_RUNTIME_DIR") continue;
    env.push_back(var);
  }
  env.push_back("HOME=" + as.Home);
  if (!as.Name.empty()) {
    env.push_back("USER=" + as.Name);
    env.push_back("LOGNAME=" + as.Name);
  }
  if (hasRuntime) env.push_back("XDG_RUNTIME_DIR=" + runtime);
  return env;
}

}  // namespace

bool StartDetached(const std::vector<std::string>& argv, const UserAccount* As, const std::string& folder) {
  if (argv.empty()) return false;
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
    const pid_t program = ::fork();
    if (program == 0) {
      int err = 0;
      if (As && (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(As->Gid) != 0 ||
                 ::setuid(As->Uid) != 0))
        err = errno ? errno : EPERM;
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

}  // namespace platform::detail
