#pragma once
// The no-replace commit for file systems that have neither renameat2(RENAME_NOREPLACE) nor link()
// (an rclone mount, exfat-fuse): under a lock that keeps this computer's other programs out, the
// name is checked free, the file renamed onto it, and what then lies under the name compared with
// what was renamed. A writer outside this computer's programs that takes the name between the check
// and the rename is not ruled out; that is weaker than the kernel's guarantee.
#include <string>

#include "platform/durablefile.h"
#include "platform/linux/commitlock.h"

namespace platform {

CommitOutcome CheckedRename(const std::string& tempPath, const std::string& finalPath, CommitLockKind lock,
                            std::string& error);

}  // namespace platform
