#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Absolute path of the running program's file, links resolved; empty when it cannot be read.
std::string ExecutablePath();

// A path that opens the very file the running program was started from, even after its name
// has been removed or taken by another file.
std::string RunningExecutableFile();

// How many bytes at the start of the executable file at path belong to the program itself: on
// Linux the furthest end of its ELF headers, segments and sections. Bytes after them were
// appended to the file. Empty when the file cannot be read or is no executable of this system.
std::optional<std::uint64_t> ExecutableImageSize(const std::string& path);

}  // namespace platform
