#pragma once
// Starting a program that runs on its own, shared by RunAsAdmin and StartProgram.
#include <chrono>
#include <string>
#include <vector>

#include "platform/askinguser.h"

namespace platform::detail {

// Where the login manager makes each account's runtime folder ("/run/user"); tests move it.
extern std::string RuntimeBase;

// The whole environment of a program started as the account: its HOME, USER, LOGNAME, SHELL and
// a fixed PATH, its runtime folder and session bus (RuntimeBase/UID and its "bus" socket, when
// they are the account's), and its session's display and language (UserAccount::Session).
std::vector<std::string> EnvironmentFor(const UserAccount& as);

// Starts argv detached: a middle child starts the program in a new session and exits at once,
// so the program is adopted by init (it outlives us and never becomes our zombie). A pipe that
// closes on exec tells whether the exec itself worked. With As, the program runs as that account
// in its home with EnvironmentFor(As), /dev/null as its standard streams and no other descriptor
// of ours; with folder set, in that folder. With an elevator
// wait, argv[0] is an elevator (pkexec): the middle child stays until it has started the program
// or refused to (exit 126: declined, 127: failed), and a refusal makes the start fail.
bool StartDetached(const std::vector<std::string>& argv, const UserAccount* As = nullptr,
                   const std::string& folder = std::string(),
                   std::chrono::milliseconds elevatorWait = std::chrono::milliseconds(0));

}  // namespace platform::detail
