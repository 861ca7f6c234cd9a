#pragma once
// A short tag that tells this computer's temporary files from another computer's in a shared
// folder.
#include <string>

namespace platform {

// Eight hex digits derived from the system's machine id (else the host name); the same on every
// run, and it does not reveal the id itself.
std::string MachineTag();

}  // namespace platform
