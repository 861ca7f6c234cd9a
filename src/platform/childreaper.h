#pragma once
// Running a program together with everything it starts: a game's launcher often starts the game
// and ends at once, and the saves are only complete when the last of them has ended.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Runs Argv (the program looked up on PATH) as a child, with this process as the subreaper of
// all its descendants, and returns once the child and every descendant that outlived it have
// ended. Meanwhile this process ignores the terminal's interrupt and quit keys, which reach the
// program. The result is the child's exit code, or 128 + the signal that ended it; -1 with Error
// set when the program could not be started.
int RunAndReapDescendants(const std::vector<std::string>& Argv, std::string& Error);

// The same, calling WhileRunning about every IntervalMs while anything of the program runs, the
// first time right after it started, until it returns false. Signal, when given, is set to the
// signal that ended the program, or 0 when it exited.
int RunAndReapDescendants(const std::vector<std::string>& Argv, std::string& Error,
                          const std::function<bool()>& WhileRunning, int IntervalMs, int* Signal = nullptr);

}  // namespace platform
