#include "platform/processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

using namespace std::string_literals;

TEST(ProcessName, IsTheLastComponentOfArgv0ElseTheShortName) {
  struct Case {
    std::string cmdline, comm, expected;
  } cases[] = {
      {"/usr/bin/sleep\0"s
       "30\0"s,
       "sleep", "sleep"},
      {"C:\\Games\\Foo\\game.exe\0"s, "wine64-preload", "game.exe"},  // Wine and Proton
      {"Z:\\home\\u\\Game Dir/game.exe\0"s, "x", "game.exe"},         // both separators
      {"./game.exe\0"s
       "-windowed\0"s,
       "game.exe", "game.exe"},
      {"game.exe\0"s, "other", "game.exe"},
      {"/opt/x/bin/\0"s, "kworker ", "kworker"},  // nothing after the last separator
      {"", "kthreadd\n", "kthreadd"},             // kernel threads have no command line
      {"", "game.exe  ", "game.exe"},             // Wine's short name can end in blanks
      {"setproctitle text without nul", "p", "setproctitle text without nul"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ProcessName(c.cmdline, c.comm), c.expected) << c.cmdline;
}

namespace {
bool listed(const std::string& name) {
  const auto names = platform::RunningProcessNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

pid_t spawnWithArgv0(const std::string& program, const std::string& argv0) {
  std::string arg1 = "30";
  char* argv[] = {const_cast<char*>(argv0.c_str()), arg1.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

// /proc shows the new image only once exec has happened in the child.
bool waitUntilListed(const std::string& name) {
  for (int i = 0; i < 3000; ++i) {
    if (listed(name)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}
}  // namespace

TEST(RunningProcessNames, FindsAWindowsGameByItsExeNameAndDropsItOnceItHasExited) {
  // A copy of sleep under the game's name, so that the kernel's short name is the game's too and
  // only the zombie rule can drop it after the kill.
  const std::string exe = "game" + std::to_string(getpid()) + ".exe";
  const auto dir = std::filesystem::temp_directory_path() / ("proc-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file("/bin/sleep", dir / exe, std::filesystem::copy_options::overwrite_existing);
  const pid_t pid = spawnWithArgv0(dir / exe, "C:\\Games\\Foo\\" + exe);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(waitUntilListed(exe));
  EXPECT_FALSE(listed("C:\\Games\\Foo\\" + exe));

  // Killed but not yet reaped: the process is a zombie, its game has ended.
  kill(pid, SIGKILL);
  bool gone = false;
  for (int i = 0; i < 3000 && !gone; ++i) {
    gone = !listed(exe);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);  // it was still there to reap
  EXPECT_FALSE(listed(exe));
  std::filesystem::remove_all(dir);
}

TEST(RunningProcessNames, ListsThisVeryProcess) {
  // argv[0] of the test binary is its path; its last component is our name.
  const auto names = platform::RunningProcessNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "platform_tests"), names.end());
}
