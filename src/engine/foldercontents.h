#pragma once
// Swapping a folder's contents for an archive's without ever losing the old ones, even when the
// program is stopped half-way.
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/restorejournal.h"
#include "engine/savefolderrules.h"
#include "engine/zip/zipprogress.h"

// Replaces what a backup of Folder covers (see ListSaveFiles) by the contents of Archive, or
// changes nothing at all. Entries a backup never holds (hidden subfolders, special files, links
// that lead nowhere or back up the tree) stay where they are, unless the archive holds an entry
// of the same name. A link to a folder stays a link: the folder it leads to is restored the same
// way, from the archive's entries below the link's name, as part of the same restore. A link that
// may not lead where it does (Links), or that leads into the system's own files (/proc, /sys,
// /dev), stays too, but nothing is written through it: the archive's entries below its name are
// left out, and the warnings say so. A mount point below Folder (another file system, or a bind
// mount such as a Wine prefix's "Documents" mounted from the home) is neither moved, replaced nor
// written into, and neither are the folders on the way to it: the archive's entries below its
// name are left out (the warnings say so), and the entries around it are moved one by one.
//
// Each folder of the restore (Folder and every folder a link leads to outside it, and so on) is
// a part: the archive is extracted and checked completely into new/ of a hidden work folder
// (".sorvane-restore-XXXXXX") beside it, on the same file system, and a journal records the
// part. Only when every part is ready do the parts switch, one after the other: the entries to
// keep are moved into the new tree and the tree and the folder are swapped in one step
// (renameat2 with RENAME_EXCHANGE). Where that cannot be done (a mount point, a parent that is
// not writable, a file system that cannot swap), the work folder lies inside the folder and the
// entries are moved one by one. When more than one part switched, the save folder's journal then
// records that all of them did; only after that are the old copies removed. A failure before that
// point switches every part back. The next start finishes or undoes an interrupted restore from
// the journals, all its parts alike (FinishInterruptedRestore).
//
// Folder itself (its permissions, a link that points to it) stays. A missing Folder is created,
// with its missing parents. Throws EFileError on any failure, after putting every entry back where
// it was; every folder then holds exactly what it held before (or Folder does not exist again),
// or, when even that failed, the text says where the old contents are and nothing was removed.
// Returns warnings for a restore that was made but left something behind (an old copy could not
// be removed: the next start tries again). progress follows the extraction of Folder's part.
//
// With a record, the save folder's journal carries it from before the switch on, and after a
// restore that happened the journal stays (record->work names its folder) until the caller has
// stored what the record says and calls ForgetRestoreRecord: a restore stopped in between is
// finished at the next start together with its record.
[[nodiscard]] QStringList ReplaceFolderContents(const QString& Folder, const QString& Archive,
                                                const LinkRules& Links, const ZipProgress& progress = {},
                                                RestoreRecord* record = nullptr);
void ForgetRestoreRecord(const RestoreRecord& record);

// Tests replace the move of single entries to make any one of them fail. The function gets the
// source and target paths and returns whether it moved the entry. While set, folders are never
// swapped in one step, so that every entry goes through it. Empty: the real moves and swaps.
void SetFolderRenameForTesting(std::function<bool(const QString& from, const QString& to)> rename);
// Tests turn the swap in one step off, as on a file system that cannot do it.
void SetFolderExchangeForTesting(bool allowed);
