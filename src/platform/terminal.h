#pragma once
// Whether a person can answer: the command line asks on a terminal and refuses without one.
namespace platform {

// Whether standard input is a terminal.
bool StandardInputIsTerminal();

}  // namespace platform
