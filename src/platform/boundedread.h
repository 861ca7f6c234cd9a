#pragma once
// Reading a small file that somebody else controls. A FIFO would hold the reader forever, a link
// may lead to /dev/zero and a sparse file may claim gigabytes: only a regular file, named
// without a link in its own place, is read, and never more than the limit.
#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The bytes of the regular file at path when it holds at most limit bytes; no value when it is
// missing, a link, a FIFO, a device, a folder, longer than limit or unreadable. The open never
// waits (O_NONBLOCK) and the length is counted as the bytes are read, not taken from the size
// the file claims.
std::optional<std::string> ReadBoundedFile(const std::string& path, std::size_t limit);

}  // namespace platform
