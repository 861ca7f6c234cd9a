#pragma once
// Whether a file being written can be written again where it was written before.
#include <string>

namespace platform {

enum class WriteBack { Possible, NotPossible, Failed };

// Asks the file system, on the file fd that was just made (empty, open for writing), whether a write
// may land behind the end of what was written: a byte is written one past the start, then the file
// is cut back to nothing. An rclone mount without a cache refuses it (it sends a file on as it is
// written and waits a second for the missing bytes first); every kernel file system allows it.
// Failed with the reason in error when the file could not be written or cut back at all.
WriteBack ProbeWriteBack(int fd, std::string& error);

}  // namespace platform
