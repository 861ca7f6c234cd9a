#pragma once
// Starting a program that runs on its own, shared by RunAsAdmin and StartProgram.
#include <chrono>
#include <string>
#include <vector>

#include "platform/askinguser.h"

namespace platform::detail {

// Starts argv detached: a middle child starts the program in a new session and exits at once,
// so the program is adopted by init (it outlives us and never becomes our zombie). A pipe that
// closes on exec tells whether the exec itself worked. With As, the program runs as that account
// in its home with its environment variables; with folder set, in that folder. With an elevator
// wait, argv[0] is an elevator (pkexec): the middle child stays until it has started the program
// or refused to (exit 126: declined, 127: failed), and a refusal makes the start fail.
bool StartDetached(const std::vector<std::string>& argv, const UserAccount* As = nullptr,
                   const std::string& folder = std::string(),
                   std::chrono::milliseconds elevatorWait = std::chrono::milliseconds(0));

}  // namespace platform::detail
