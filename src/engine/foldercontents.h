#pragma once
// Swapping a folder's contents for an archive's without ever losing the old ones.
#include <QString>
#include <functional>

// Replaces everything in Folder by the contents of Archive, or changes nothing at all.
// The archive is extracted and checked completely into a hidden temporary folder beside Folder
// (same parent, so the later moves are renames on one file system); only then are Folder's
// entries moved aside into a second hidden folder, the new entries moved in, and the old ones
// removed. Folder itself (its permissions, a link that points to it) stays. A missing Folder is
// created, with its missing parents. Throws EFileError on any failure, after putting every entry
// back where it was; Folder then holds exactly what it held before (or does not exist again).
void ReplaceFolderContents(const QString& Folder, const QString& Archive);

// Tests replace the rename used for the moves to make any one of them fail. The function gets
// the source and target paths and returns whether the rename happened. Empty: the real rename.
void SetFolderRenameForTesting(std::function<bool(const QString& from, const QString& to)> rename);
