#pragma once
// Entries of an archive that a restore could not put into the save folder as they are named. A
// restore that went on without them would lose them without a word, so it is refused instead,
// and the message lists them.
#include <QList>
#include <QString>
#include <QStringList>

#include "engine/zip/zipreader.h"

// An entry needs at most this many folders: deeper trees are hostile, not saves, and tools that
// walk a folder by recursion give up on them.
inline constexpr int kMaxEntryFolders = 256;
// Room kept in a whole path for the restore's work folder, which may sit inside the save folder
// (".sorvane-restore-XXXXXX/new/").
inline constexpr int kWorkFolderRoom = 64;

// What the file system where an archive is restored allows.
struct RestoreTarget {
  qsizetype folderBytes = 0;  // the save folder's path, in bytes: a restored entry's path adds to it
  bool ignoresCase = false;   // "Save.dat" and "save.dat" are one file there
};

// The target for a save folder (or where it will be made): asks its file system.
RestoreTarget RestoreTargetOf(const QString& saveFolder);

// The names of the entries that would not come back: names that are absolute, climb out of the
// folder, hold a drive (archives made on Windows), a NUL byte or nothing at all ("", "."), links,
// devices and other special files, files that clash with another entry (an earlier entry of the
// same name, or a file where another entry needs a folder), names deeper than kMaxEntryFolders
// folders or longer than the file system takes (a name over 255 bytes, or a whole path, save
// folder and work folder room included, over 4095), and, where the target ignores case, names
// (of files or folders, at any level) that differ only in letter case. In archive order, as a
// message shows them (unquoted). Memory stays in proportion to the archive's directory, however
// deep its names.
QStringList DroppedEntries(const QList<ZipEntry>& entries, const RestoreTarget& target = {});

// The refusal: the archive's file name, at most ten of the names and how many there are.
QString DroppedEntriesText(const QString& archive, const QStringList& dropped);

// Throws EFileError (DroppedEntriesText) when the archive holds entries that would be dropped
// restoring it into saveFolder.
void RefuseDroppedEntries(const QString& archive, const QList<ZipEntry>& entries, const QString& saveFolder);
