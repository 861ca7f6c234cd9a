#pragma once
// Putting a finished file in place so that nobody ever sees half of it.
#include <string>

namespace platform {

// Flushes the data of the completely written file tempPath to the disk, then renames it onto
// finalPath in one step (any file there is replaced; a reader sees the old file or the new one,
// never a mix) and flushes the folder entry. Both paths must be in the same folder. On failure
// returns false with the reason in error, and tempPath is left where it was for the caller to remove.
bool CommitFile(const std::string& tempPath, const std::string& finalPath, std::string& error);

enum class CommitOutcome { Done, NameTaken, Failed };
// How CommitFileNoReplace puts the file in place; tests pick the fallbacks directly.
enum class NoReplaceMethod { Best, LinkThenUnlink };

// Like CommitFile, but a file already at finalPath is never replaced, whoever put it there:
// renameat2(RENAME_NOREPLACE), or where the file system lacks it, link() then unlink(). NameTaken
// when finalPath exists (tempPath then stays for the caller to commit under another name or
// remove); Failed with the reason in error otherwise.
CommitOutcome CommitFileNoReplace(const std::string& tempPath, const std::string& finalPath, std::string& error,
                                  NoReplaceMethod method = NoReplaceMethod::Best);

}  // namespace platform
