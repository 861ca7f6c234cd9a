#pragma once
// Putting a finished file in place so that nobody ever sees half of it.
#include <functional>
#include <string>

namespace platform {

// Flushes the data of the completely written file tempPath to the disk, then renames it onto
// finalPath in one step (any file there is replaced; a reader sees the old file or the new one,
// never a mix) and flushes the folder entry. Both paths must be in the same folder. On failure
// returns false with the reason in error, and tempPath is left where it was for the caller to remove.
bool CommitFile(const std::string& tempPath, const std::string& finalPath, std::string& error);

enum class CommitOutcome { Done, NameTaken, Failed };
// How CommitFileNoReplace puts the file in place; tests pick the fallbacks directly.
enum class NoReplaceMethod {
  Best,
  LinkThenUnlink,
  CheckedRename,          // under a lock on the folder
  CheckedRenameLockFile,  // under a lock file, where the file system refuses locks
};

// Like CommitFile, but a file already at finalPath is never replaced, whoever put it there:
// renameat2(RENAME_NOREPLACE), or where the file system lacks it, link() then unlink(); both are
// atomic. Where the file system has neither (an rclone mount, exfat-fuse), a checked rename: under
// a lock that this computer's other programs respect, the name is checked free, the file renamed
// onto it and what then lies under the name compared with it. That one cannot rule out a writer
// outside this computer's programs taking the name between the check and the rename.
// NameTaken when finalPath exists (tempPath then stays for the caller to commit under another
// name or remove); Failed with the reason in error otherwise (after a checked rename whose
// comparison failed, tempPath is gone and the file under the name is left as it is).
CommitOutcome CommitFileNoReplace(const std::string& tempPath, const std::string& finalPath,
                                  std::string& error, NoReplaceMethod method = NoReplaceMethod::Best);

// Called with "name-checked" (the name was found free) and "renamed" (before the comparison) in a
// checked rename, so that tests can write into the name at those moments. Does nothing in the
// program.
void SetCommitStepHookForTesting(std::function<void(const char* step)> hook);

}  // namespace platform
