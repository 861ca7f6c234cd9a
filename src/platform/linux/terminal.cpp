/*
 * Tells whether a terminal is on standard input, through isatty.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace platform {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace platform
