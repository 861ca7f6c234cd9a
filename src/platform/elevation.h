#pragma once
// Administrator rights: asking whether we have them, and starting a program with them.
#include <chrono>
#include <string>
#include <vector>

namespace platform {

// Whether the process runs as root.
bool IsElevated();

// Splits a command-line text into arguments the way Windows programs read theirs, so that a
// parameter text written for the Windows installer means the same here: arguments are separated
// by blanks (space, tab); double quotes group blanks into one argument and may start or end
// within one ("a"b -> ab); 2n backslashes before a quote give n backslashes and the quote acts,
// 2n+1 give n backslashes and a literal quote; other backslashes are literal; inside quotes,
// every third quote of a run is literal ("a""b" -> a"b). No shell ever sees the text.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);

// How RunAsAdmin reaches administrator rights.
struct ElevationMethod {
  bool AlreadyElevated = false;  // start the program directly
  std::string Elevator;          // otherwise: the pkexec program; empty when there is none
  // How long to wait for the elevator to start the program or refuse to (the user answers the
  // password prompt meanwhile); past it the program is taken as started.
  std::chrono::milliseconds OutcomeWait{60000};
  // The user's display as environment entries ("DISPLAY=:0", "XAUTHORITY=..."), for a program
  // that pkexec would start without it; empty: no display is handed on.
  std::vector<std::string> Display;
  // The polkit actions, where one may let pkexec keep the display for a program itself.
  std::string ActionsFolder;
};

// The method of this process: directly when root, else pkexec from the PATH (or /usr/bin). The
// display is DISPLAY and XAUTHORITY as far as they are set; with DISPLAY but no XAUTHORITY,
// $HOME/.Xauthority when that file exists, the file X programs would read, as pkexec itself
// does for programs allowed the display. The actions are those of polkit below SystemRoot().
ElevationMethod DefaultElevationMethod();

// Starts Path with the arguments of Params (split by SplitCommandLine) with administrator
// rights, and does not wait for it to end: directly when the process already runs as root, else
// as "pkexec Path args...". pkexec clears the environment, and keeps the display only for a
// program that a polkit action allows it; any other program is started as
// "pkexec /usr/bin/env DISPLAY=... XAUTHORITY=... Path args..." so that its windows can open
// (then Path must be absolute and hold no "=", which env would take for a variable; pkexec's
// PKEXEC_UID still reaches the program). Through pkexec it waits (at most Method.OutcomeWait) until pkexec
// has replaced itself with the program, or has ended: exit status 126 (the user declined) or
// 127 (not authorised, no authentication agent) means nothing started. Returns whether the
// program was started; false also when no way to elevate exists or the file cannot be
// executed. The started program runs on its own: it outlives this process and leaves no zombie.
bool RunAsAdmin(const std::string& Path, const std::string& Params);
bool RunAsAdmin(const std::string& Path, const std::string& Params, const ElevationMethod& Method);

}  // namespace platform
