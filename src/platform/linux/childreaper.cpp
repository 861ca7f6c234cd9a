#include "platform/childreaper.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {
struct IgnoredSignal {
  int signal;
  struct sigaction old {};
  explicit IgnoredSignal(int s) : signal(s) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal, &ignore, &old);
  }
  ~IgnoredSignal() { sigaction(signal, &old, nullptr); }
};
}  // namespace

int RunAndReapDescendants(const std::vector<std::string>& Argv, std::string& Error) {
  return RunAndReapDescendants(Argv, Error, {}, 0);
}

int RunAndReapDescendants(const std::vector<std::string>& Argv, std::string& Error,
                          const std::function<bool()>& WhileRunning, int IntervalMs, int* Signal) {
  if (Signal) *Signal = 0;
  if (Argv.empty()) {
    Error = "no program";
    return -1;
  }
  if (prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
    Error = std::strerror(errno);
    return -1;
  }
  // The child reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    Error = std::strerror(errno);
    return -1;
  }
  std::vector<char*> argv;
  for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  IgnoredSignal interrupt(SIGINT), quit(SIGQUIT);
  // Held back so that the wait below can sleep until a descendant ends or the interval passes.
  sigset_t childSignal, oldMask;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  pthread_sigmask(SIG_BLOCK, &childSignal, &oldMask);
  const pid_t child = fork();
  if (child < 0) {
    Error = std::strerror(errno);
    close(report[0]);
    close(report[1]);
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    return -1;
  }
  if (child == 0) {
    // The program gets the keys back.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    execvp(argv[0], argv.data());
    const int e = errno;
    (void)!write(report[1], &e, sizeof e);
    _exit(127);
  }
  close(report[1]);
  int execError = 0;
  ssize_t got;
  do got = read(report[0], &execError, sizeof execError);
  while (got < 0 && errno == EINTR);
  close(report[0]);

  bool watching = bool(WhileRunning) && got == 0;
  int result = -1;
  for (;;) {
    if (watching) watching = WhileRunning();
    int status = 0;
    const pid_t ended = waitpid(-1, &status, watching ? WNOHANG : 0);
    if (ended == 0) {
      // Still running: sleep until one ends or the interval passes. Where another thread takes
      // the signal instead, the interval still comes round.
      const timespec interval{IntervalMs / 1000, long(IntervalMs % 1000) * 1000000L};
      sigtimedwait(&childSignal, nullptr, &interval);
      continue;
    }
    if (ended < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: nothing of ours is left
    }
    if (ended == child) {
      result = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
      if (Signal && WIFSIGNALED(status)) *Signal = WTERMSIG(status);
    }
  }
  // A signal of an ended child still pending must not outlive the block.
  const timespec none{0, 0};
  while (sigtimedwait(&childSignal, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  if (got == sizeof execError) {
    Error = Argv[0] + ": " + std::strerror(execError);
    return -1;
  }
  return result;
}

}  // namespace platform
