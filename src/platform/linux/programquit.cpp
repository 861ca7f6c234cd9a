/*
 * Sends SIGTERM to the user's other processes that run a given executable, then polls /proc until
 * none is left or the time is up.
 */
#include "platform/programquit.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace platform {

namespace {

std::vector<pid_t> ProcessesRunning(const std::string& path) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  const uid_t me = ::getuid();
  while (const dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Entries such as "self" or "meminfo" are no numbers and drop out here, as does the calling
    // process, which must not signal itself.
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    const std::string dir = std::string("/proc/") + e->d_name;
    struct stat st {};
    // A process that ended since the listing fails the stat and is passed over.
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid != me) continue;
    char target[4096];
    const ssize_t n = ::readlink((dir + "/exe").c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    // The removal may have taken the file away already; the process still runs it.
    const std::string running(target, std::size_t(n));
    if (running == path || running == path + " (deleted)") found.push_back(pid_t(pid));
  }
  ::closedir(proc);
  return found;
}

}  // namespace

bool AskProgramToQuit(const std::string& Path, std::chrono::milliseconds Wait) {
  std::vector<pid_t> running = ProcessesRunning(Path);
  for (pid_t pid : running) ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + Wait;
  // Each round scans afresh by path, so a pid reused by another program does not hold the answer
  // back. With nothing running the result is true at once.
  while (!running.empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    running = ProcessesRunning(Path);
  }
  return true;
}

}  // namespace platform
