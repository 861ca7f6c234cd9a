#pragma once
// Watches the file system calls that write (open for writing, create, rename, link, remove,
// change modes or times) and aborts when one names a path outside the allowed folder while
// the guard is armed. The calls are interposed in the fuzz program, so Qt's own calls are seen.
#include <string>

namespace writeguard {

// The folder itself and the paths below it (absolute, no trailing "/") may be written; empty
// disarms.
void Allow(const std::string& folder);

}  // namespace writeguard
