#pragma once
// Swapping a folder's contents for an archive's without ever losing the old ones, even when the
// program is stopped half-way.
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/restorejournal.h"
#include "engine/zip/zipprogress.h"

// Replaces what a backup of Folder covers (see ListSaveFiles) by the contents of Archive, or
// changes nothing at all. Entries a backup never holds (hidden subfolders, special files, links
// that lead nowhere or back up the tree) stay where they are, unless the archive holds an entry
// of the same name. A link to a folder stays a link: the folder it leads to is restored the same
// way, from the archive's entries below the link's name.
//
// The archive is extracted and checked completely into new/ of a hidden work folder
// (".sorvane-restore-XXXXXX") beside Folder, on the same file system; the entries to keep are
// moved into that tree and the tree and Folder are swapped in one step (renameat2 with
// RENAME_EXCHANGE). Where that cannot be done (Folder is a mount point, its parent is not
// writable, the file system cannot swap), the work folder lies inside Folder and the entries are
// moved one by one. A journal in the work folder records every step, so that the next start
// finishes or undoes a swap that was interrupted (FinishInterruptedSwap).
//
// Folder itself (its permissions, a link that points to it) stays. A missing Folder is created,
// with its missing parents. Throws EFileError on any failure, after putting every entry back where
// it was; Folder then holds exactly what it held before (or does not exist again). Returns
// warnings for a restore that was made but left something behind (the old copy could not be
// removed: the next start tries again). progress follows the extraction, the long part.
[[nodiscard]] QStringList ReplaceFolderContents(const QString& Folder, const QString& Archive,
                                                const ZipProgress& progress = {});

enum class SwapOutcome {
  Old,    // undone: the folder holds what it held before the restore
  New,    // finished: the folder holds the archive's contents
  Stuck,  // neither could be completed; nothing was removed
};

// Finishes (when every new entry was already in place or the exchange happened) or undoes an
// interrupted swap from its journal, and removes the work folder when done. error tells why for
// Stuck.
SwapOutcome FinishInterruptedSwap(const RestoreJournal& journal, QString& error);

// Tests replace the move of single entries to make any one of them fail. The function gets the
// source and target paths and returns whether it moved the entry. While set, folders are never
// swapped in one step, so that every entry goes through it. Empty: the real moves and swaps.
void SetFolderRenameForTesting(std::function<bool(const QString& from, const QString& to)> rename);
// Tests turn the swap in one step off, as on a file system that cannot do it.
void SetFolderExchangeForTesting(bool allowed);
