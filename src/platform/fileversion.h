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

// The same under the names the installer's steps use: the four fields of the stamp of the file
// at path (all 0 when it has none or cannot be read) ...
using TFileVersionInfo = FileVersionInfo;
FileVersionInfo GetFileVersion(const std::string& path);
// ... and those fields joined by "." without leading zeros: "0.80.4.0"; "0.0.0.0" without a stamp.
std::string GetFileVersionString(const std::string& path);

}  // namespace platform
