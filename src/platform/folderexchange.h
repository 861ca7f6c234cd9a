#pragma once
// Swapping two folders in one step.
#include <string>

namespace platform {

enum class ExchangeResult { Done, Unsupported, Failed };

// Swaps the entries a and b (both must exist, on one file system) in one step: a reader sees
// either both old or both new, and a crash leaves one or the other. Unsupported when the file
// system or kernel cannot (EINVAL, ENOSYS, EXDEV, EOPNOTSUPP, EBUSY for a mount point): the
// caller then needs another way. Failed otherwise, with the reason in error.
ExchangeResult ExchangeEntries(const std::string& a, const std::string& b, std::string& error);

// Whether folder is the root of a mount: a mounted file system (its parent lies on another one)
// or a bind mount, of its parent's file system too where the system tells.
bool IsMountPoint(const std::string& folder);

}  // namespace platform
