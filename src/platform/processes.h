#pragma once
// The names of the running processes, as the process monitor compares them with the games'
// executable names.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One name per running process, in no particular order; several instances of one program give
// the name several times. A process that ends or cannot be read while the list is taken is left
// out, and so is one with an empty command line: a kernel thread, or a process that has exited
// and only waits to be reaped (a zombie), whose game has ended. One read per process, a second
// only when argv[0] names no file. An unreadable process table gives an empty list.
std::vector<std::string> RunningProcessNames();

// The names of the processes descended from this one (its children, theirs, and the orphans it
// reaps as a subreaper), as RunningProcessNames gives them. Zombies are left out.
std::vector<std::string> DescendantProcessNames();

// The name of one process: the last component of argv[0] (the bytes of its command line up to the
// first NUL), split at "/" and at "\" so that a Windows program under Wine or Proton, started as
// "C:\Games\Foo\game.exe", is called "game.exe". When argv[0] gives no name (an empty command
// line, as kernel threads have, or a path that ends in a separator) the kernel's short name Comm
// is used, with trailing blanks removed.
std::string ProcessName(std::string_view cmdline, std::string_view comm);

}  // namespace platform
