#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The four version fields of an executable; all 0 when none can be read.
struct FileVersionInfo {
  std::uint32_t Major = 0, Minor = 0, Revision = 0, Build = 0;
};

// Reads the version stamp that sorvane_version_stamp() compiles into an executable.
FileVersionInfo ReadFileVersion(const std::string& path);

}  // namespace platform
