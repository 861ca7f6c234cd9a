#pragma once
// Whether a file being written can be written again where it was written before.
#include <string>

namespace platform {

enum class WriteBack { Possible, NotPossible, Failed };

// Asks the file system, on the file fd that was just made (empty, open for writing), whether a write
// may land elsewhere than at the end of what was written. Kernel file systems all allow it and are
// not asked. On a FUSE mount a byte is written one past the start, then the file is cut back to
// nothing: an rclone mount without a cache refuses that byte (it sends a file on as it is written,
// and waits a second for the missing one first). Failed with the reason in error when the file
// could not be written or cut back at all.
WriteBack ProbeWriteBack(int fd, std::string& error);

}  // namespace platform
