#include "platform/fileversion.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/versionstamp.h"

namespace platform {

namespace {
// Parses "a.b.c.d" (each 0..65535) at p; false on anything else.
bool ParseFour(const char* p, const char* end, FileVersionInfo& out) {
  std::uint32_t f[4];
  for (int i = 0; i < 4; ++i) {
    auto [next, ec] = std::from_chars(p, end, f[i]);
    if (ec != std::errc() || f[i] > 0xFFFF) return false;
    p = next;
    if (i < 3) {
      if (p == end || *p != '.') return false;
      ++p;
    }
  }
  if (p != end && *p != '\0') return false;
  out = {f[0], f[1], f[2], f[3]};
  return true;
}
}  // namespace

FileVersionInfo ReadFileVersion(const std::string& path) {
  FileVersionInfo result;
  std::ifstream in(path, std::ios::binary);
  if (!in) return result;
  static const char marker[] = SORVANE_VERSION_STAMP_MARKER;
  const std::size_t len = sizeof(marker) - 1;
  const std::size_t tail = len + 24;  // a marker and its text may straddle two blocks
  // Read in blocks: the file may be any size, and only the stamp is wanted.
  std::vector<char> data;
  std::vector<char> block(1 << 20);
  while (in) {
    in.read(block.data(), std::streamsize(block.size()));
    const std::size_t got = std::size_t(in.gcount());
    if (got == 0) break;
    data.insert(data.end(), block.begin(), block.begin() + std::ptrdiff_t(got));
    const bool last = !in;
    auto it = data.begin();
    while ((it = std::search(it, data.end(), marker, marker + len)) != data.end()) {
      const std::size_t at = std::size_t(it - data.begin());
      if (!last && data.size() - at < tail) break;  // finish it with the next block
      const char* p = data.data() + at + len;
      const char* end = std::min<const char*>(p + 24, data.data() + data.size());
      if (ParseFour(p, end, result)) return result;
      ++it;
    }
    if (!last && data.size() > tail) data.erase(data.begin(), data.end() - std::ptrdiff_t(tail));
  }
  return FileVersionInfo{};
}

}  // namespace platform

namespace platform {

FileVersionInfo GetFileVersion(const std::string& path) { return ReadFileVersion(path); }

std::string GetFileVersionString(const std::string& path) {
  const FileVersionInfo v = GetFileVersion(path);
  return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Revision) + "." +
         std::to_string(v.Build);
}

}  // namespace platform
