#include "platform/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace platform {
namespace {

// Reads a small /proc file relative to the process folder in one go (two only when argv[0] is
// longer than the buffer). False when the process has gone or cannot be read.
bool readProcFile(int procFd, const char* relPath, std::string& out, bool stopAtNul) {
  const int fd = openat(procFd, relPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buf[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;  // ESRCH and friends: the process ended while we read it
      break;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
    if (stopAtNul && std::memchr(buf, '\0', size_t(n)) != nullptr) break;
  }
  close(fd);
  return ok;
}

bool isPidName(const char* name) {
  if (*name == '\0') return false;
  for (const char* p = name; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

}  // namespace

std::string ProcessName(std::string_view cmdline, std::string_view comm) {
  const size_t nul = cmdline.find('\0');
  std::string_view argv0 = cmdline.substr(0, nul);
  const size_t sep = argv0.find_last_of("/\\");
  std::string_view last = sep == std::string_view::npos ? argv0 : argv0.substr(sep + 1);
  if (!last.empty()) return std::string(last);
  // Under Wine the short name can end in a blank; nobody's executable name does.
  while (!comm.empty() && (comm.back() == ' ' || comm.back() == '\n')) comm.remove_suffix(1);
  return std::string(comm);
}

std::vector<std::string> RunningProcessNames() {
  std::vector<std::string> names;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return names;
  names.reserve(512);
  std::string cmdline, stat;
  char rel[64];
  while (const dirent* e = readdir(proc)) {
    if (!isPidName(e->d_name)) continue;
    const size_t len = std::strlen(e->d_name);
    std::memcpy(rel, e->d_name, len);
    std::memcpy(rel + len, "/cmdline", sizeof "/cmdline");
    if (!readProcFile(dirfd(proc), rel, cmdline, true)) continue;
    // An empty command line is a kernel thread or a zombie (its program has exited): neither is a
    // game that runs, and skipping them keeps the poll at one read per process.
    if (cmdline.empty()) continue;
    std::string name = ProcessName(cmdline, {});
    if (!name.empty()) {
      names.push_back(std::move(name));
      continue;
    }
    // argv[0] names no file (it ends in a separator, or is empty before other arguments): take the
    // short name from "stat", whose form is "PID (comm) STATE ..." (comm itself may hold ")").
    std::memcpy(rel + len, "/stat", sizeof "/stat");
    if (!readProcFile(dirfd(proc), rel, stat, false)) continue;
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X')) continue;
    std::string shortName = ProcessName({}, std::string_view(stat).substr(open + 1, close - open - 1));
    if (!shortName.empty()) names.push_back(std::move(shortName));
  }
  closedir(proc);
  return names;
}

std::vector<std::string> DescendantProcessNames() {
  struct Process {
    long pid, parent;
    std::string name;
  };
  std::vector<Process> all;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return {};
  std::string cmdline, stat;
  char rel[64];
  while (const dirent* e = readdir(proc)) {
    if (!isPidName(e->d_name)) continue;
    const size_t len = std::strlen(e->d_name);
    if (len > 20) continue;
    std::memcpy(rel, e->d_name, len);
    std::memcpy(rel + len, "/stat", sizeof "/stat");
    if (!readProcFile(dirfd(proc), rel, stat, false)) continue;
    // "PID (comm) STATE PPID ...", where comm itself may hold ")".
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 4 >= stat.size())
      continue;
    if (stat[close + 2] == 'Z' || stat[close + 2] == 'X') continue;
    const long parent = std::strtol(stat.c_str() + close + 4, nullptr, 10);
    std::memcpy(rel + len, "/cmdline", sizeof "/cmdline");
    if (!readProcFile(dirfd(proc), rel, cmdline, true)) cmdline.clear();
    all.push_back({std::strtol(e->d_name, nullptr, 10), parent,
                   ProcessName(cmdline, std::string_view(stat).substr(open + 1, close - open - 1))});
  }
  closedir(proc);
  std::unordered_map<long, long> parents;
  for (const Process& p : all) parents[p.pid] = p.parent;
  const long self = long(getpid());
  std::vector<std::string> names;
  for (const Process& p : all) {
    // Up the chain of parents: a loop cannot happen, but a chain longer than the table could
    // only come from processes that changed parents while they were read.
    long up = p.parent;
    for (size_t steps = 0; up > 1 && up != self && steps < all.size(); ++steps) {
      const auto next = parents.find(up);
      up = next == parents.end() ? 0 : next->second;
    }
    if (up == self && p.pid != self && !p.name.empty()) names.push_back(p.name);
  }
  return names;
}

}  // namespace platform
