#pragma once
// Asking the running instances of a program to end, before the files they work on are removed.
#include <chrono>
#include <string>

namespace platform {

// Sends SIGTERM to every process of this process's real user that runs the program file Path
// (its /proc/PID/exe), then waits up to Wait for them to end. Returns whether none is left.
// Run with a user's ids, it can reach only that user's processes.
bool AskProgramToQuit(const std::string& Path, std::chrono::milliseconds Wait);

}  // namespace platform
