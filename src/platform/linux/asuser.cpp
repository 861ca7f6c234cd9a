#include "platform/asuser.h"

#include <fcntl.h>
#include <grp.h>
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

void WriteText(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

}  // namespace

namespace {

// Runs Work as the account in a child and gives back what it answered: "+" and its data, or "-"
// and why not; empty when the child gave no answer.
std::string AnswerAsUser(const UserAccount& User, const std::function<std::string()>& Work);

}  // namespace

std::string DoAsUser(const UserAccount& User, const std::function<std::string()>& Work) {
  const std::string got = AnswerAsUser(User, [&]() -> std::string {
    const std::string failure = Work();
    return failure.empty() ? std::string("+") : "-" + failure;
  });
  if (got == "+") return {};
  if (!got.empty() && got[0] == '-') return got.substr(1);
  return "the process working as the user ended without an answer";
}

std::optional<std::string> ReadFileAsUser(const UserAccount& User, const std::string& Path, std::size_t Limit) {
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
    // Groups first: once the user id is the user's, they can no longer be changed.
    std::string answer;
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(User.Gid, User.Gid, User.Gid) != 0 ||
        ::setresuid(User.Uid, User.Uid, User.Uid) != 0 || ::geteuid() != User.Uid) {
      answer = std::string("-cannot take the rights of the user: ") + std::strerror(errno);
    } else {
      ::umask(022);
      try {
        answer = Work();
      } catch (const std::exception& e) {
        answer = std::string("-") + e.what();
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
