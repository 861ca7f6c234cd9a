#pragma once
// Entries of an archive that a restore could not put into the save folder as they are named. A
// restore that went on without them would lose them without a word, so it is refused instead,
// and the message lists them.
#include <QList>
#include <QString>
#include <QStringList>

#include "engine/zip/zipreader.h"

// The names of the entries that would not come back: names that are absolute, climb out of the
// folder, hold a drive (archives made on Windows), a NUL byte or nothing at all ("", "."), links,
// devices and other special files, and files that clash with another entry (an earlier entry of
// the same name, or a file where another entry needs a folder). In archive order.
QStringList DroppedEntries(const QList<ZipEntry>& entries);

// The refusal: the archive's file name, at most ten of the names and how many there are.
QString DroppedEntriesText(const QString& archive, const QStringList& dropped);

// Throws EFileError (DroppedEntriesText) when the archive holds entries that would be dropped.
void RefuseDroppedEntries(const QString& archive, const QList<ZipEntry>& entries);
