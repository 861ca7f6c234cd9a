#pragma once
#include <string>

namespace platform {

// Absolute path of the running program's file, links resolved; empty when it cannot be read.
std::string ExecutablePath();

}  // namespace platform
