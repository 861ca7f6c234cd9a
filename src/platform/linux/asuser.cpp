/*
 * Does file work with an account's rights by forking a child that switches to that account for
 * good, while the parent keeps its own rights and reads the result from a pipe. CopyFileAsUser
 * streams raw bytes and takes the child's exit status as the verdict. DoAsUser and ReadFileAsUser
 * go through AnswerAsUser, which carries one string whose first character, + or -, tells success
 * from failure. Work runs in a separate process, so what it changes in memory never reaches the
 * caller.
 */
#include "platform/asuser.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/boundedread.h"

namespace platform {

namespace {

// Gives the primary group plus the supplementary ones. getgrouplist returns -1 when the array is
// too small and puts the needed number in count: with 80 groups the first call fails at 64, the
// array grows to 80 and the second call fills it. An empty name or a second failure leaves just
// the primary group.
std::vector<gid_t> GroupsOf(const UserAccount& user) {
  std::vector<gid_t> groups{static_cast<gid_t>(user.Gid)};
  if (user.Name.empty()) return groups;
  int count = 64;
  groups.resize(count);
  if (::getgrouplist(user.Name.c_str(), user.Gid, groups.data(), &count) < 0) {
    groups.resize(count);
    if (::getgrouplist(user.Name.c_str(), user.Gid, groups.data(), &count) < 0) count = 0;
  }
  groups.resize(static_cast<std::size_t>(count));
  if (groups.empty()) groups.push_back(user.Gid);
  return groups;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

void WriteText(int fd, const std::string& text) { WriteAll(fd, text.data(), text.size()); }

// Takes the account's groups, group and user ids for good: real, effective and saved. Groups
// first: once the user id is the user's, they can no longer be changed.
bool BecomeUser(const UserAccount& user, const std::vector<gid_t>& groups) {
  return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(user.Gid, user.Gid, user.Gid) == 0 &&
         ::setresuid(user.Uid, user.Uid, user.Uid) == 0 && ::geteuid() == user.Uid;
}

}  // namespace

namespace {

// Runs Work as the account in a child and gives back what it answered: "+" and its data, or "-"
// and why not; empty when the child gave no answer.
std::string AnswerAsUser(const UserAccount& User, const std::function<std::string()>& Work);

}  // namespace

bool CopyFileAsUser(const UserAccount& User, const std::string& Path, int Destination, std::uint64_t Limit) {
  const std::vector<gid_t> groups = GroupsOf(User);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    ::close(fds[0]);
    if (!BecomeUser(User, groups)) ::_exit(1);
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOFOLLOW refuses a
    // link as the last part of the path. fstat then checks the file actually opened, not the name.
    const int in = ::openat(AT_FDCWD, Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) ::_exit(1);
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ::_exit(1);
      if (n == 0) ::_exit(0);
      if (!WriteAll(fds[1], buffer, std::size_t(n))) ::_exit(1);
    }
  }
  ::close(fds[1]);
  std::uint64_t total = 0;
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = ok && n == 0;
      break;
    }
    total += std::uint64_t(n);
    // Checked before the write, so this call never puts more than Limit bytes into Destination;
    // what was written earlier stays there on failure.
    if (total > Limit || !WriteAll(Destination, buffer, std::size_t(n))) {
      ok = false;
      ::kill(child, SIGKILL);  // the rest is not wanted
      break;
    }
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // End of data alone proves nothing: a child that fails halfway closes the pipe too, so only exit
  // status 0 confirms a whole copy.
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string DoAsUser(const UserAccount& User, const std::function<std::string()>& Work) {
  const std::string got = AnswerAsUser(User, [&]() -> std::string {
    const std::string failure = Work();
    return failure.empty() ? std::string("+") : "-" + failure;
  });
  if (got == "+") return {};
  if (!got.empty() && got[0] == '-') return got.substr(1);
  return "the process working as the user ended without an answer";
}

std::optional<std::string> ReadFileAsUser(const UserAccount& User, const std::string& Path,
                                          std::size_t Limit) {
  // With the leading + the answer is at most 60001 bytes, below the 65536 at which AnswerAsUser
  // stops collecting, so the data is not cut. An empty file answers + and gives an empty string,
  // not nullopt.
  if (Limit > 60000) Limit = 60000;
  const std::string got = AnswerAsUser(User, [&]() -> std::string {
    const auto data = ReadBoundedFile(Path, Limit);
    return data ? "+" + *data : std::string("-");
  });
  if (got.empty() || got[0] != '+') return std::nullopt;
  return got.substr(1);
}

namespace {

std::string AnswerAsUser(const UserAccount& User, const std::function<std::string()>& Work) {
  const std::vector<gid_t> groups = GroupsOf(User);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::string("cannot start a process: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return std::string("cannot start a process: ") + std::strerror(err);
  }
  if (child == 0) {
    ::close(fds[0]);
    std::string answer;
    if (!BecomeUser(User, groups)) {
      answer = std::string("-cannot take the rights of the user: ") + std::strerror(errno);
    } else {
      ::umask(022);
      try {
        answer = Work();
      } catch (const std::exception& e) {
        answer = std::string("-") + e.what();
        // A bare - would leave DoAsUser with an empty string, which its caller reads as success.
        if (answer.size() == 1) answer += "failed";
      } catch (...) {
        answer = "-failed";
      }
    }
    WriteText(fds[1], answer);
    ::close(fds[1]);
    ::_exit(0);  // no destructors, no exit handlers: they belong to the parent
  }
  ::close(fds[1]);
  std::string got;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the cap the bytes are still read but dropped, so the child can finish writing and exit
    // instead of blocking on a full pipe.
    if (got.size() < 65536) got.append(buf, std::size_t(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return got;
}

}  // namespace

}  // namespace platform
