#pragma once
// A desktop of the test's own, started before the application object: an X server (Xvfb), a
// private session bus (dbus-daemon) and a StatusNotifierItem watcher on it (sni_watcher), as a
// panel with a tray would run them. DISPLAY and DBUS_SESSION_BUS_ADDRESS point at them while it
// lives. POSIX calls only: QProcess needs the application object that must come after this.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

class PrivateDesktop {
 public:
  explicit PrivateDesktop(const std::string& watcherProgram) {
    const std::string display =
        ":" + FirstLine(Start({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"}),
                        "Xvfb");
    setenv("DISPLAY", display.c_str(), 1);
    const std::string bus =
        FirstLine(Start({"dbus-daemon", "--session", "--nofork", "--print-address=1"}), "dbus-daemon");
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    if (FirstLine(Start({watcherProgram}, true), "sni_watcher") != "ready")
      throw std::runtime_error("sni_watcher did not start");
  }
  ~PrivateDesktop() {
    // Last started, first ended: the watcher ends when its input closes, the others on SIGTERM.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (it->input >= 0) close(it->input);
      kill(it->pid, SIGTERM);
      waitpid(it->pid, nullptr, 0);
      close(it->output);
    }
  }
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;

 private:
  struct Child {
    pid_t pid;
    int output;  // the child's standard output
    int input;   // the child's standard input, or -1
  };

  const Child& Start(const std::vector<std::string>& argv, bool keepInput = false) {
    int out[2], in[2] = {-1, -1};
    if (pipe(out) != 0 || (keepInput && pipe(in) != 0)) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (keepInput) {
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
      posix_spawn_file_actions_addclose(&actions, in[1]);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (keepInput) close(in[0]);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
    children.push_back({pid, out[0], in[1]});
    return children.back();
  }

  // The first line the child writes, waiting at most ten seconds for it.
  static std::string FirstLine(const Child& child, const std::string& what) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      pollfd p{child.output, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, int(left)) <= 0) throw std::runtime_error(what + " gave no answer");
      char c;
      if (read(child.output, &c, 1) != 1) throw std::runtime_error(what + " ended");
      if (c == '\n') return line;
      line += c;
    }
  }

  std::vector<Child> children;
};
