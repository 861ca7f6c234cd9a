#pragma once
// The cloud folder sweep: files every archive's time under its game and offers the newest
// archive of each game that is newer than the game's last backup or restore on this computer.
#include <QStringList>
#include <limits>

#include "engine/appstate.h"
#include "engine/userprompts.h"

// The names in the cloud folder that fit the archive mask "SVA-*.zip" (letter case ignored):
// plain files only, no hidden ones (name starting with "."), no folders, links or special files,
// in the order the file system gives them.
QStringList ListCloudArchives(const QString& CloudFolder);

// Steps 1-3 of a sweep: each listed name that reads as an archive name is filed under the first
// game whose Process equals its name part exactly; a date already in that game's Backups is not
// added again. A sync client's conflict or duplicate copy (ReadSyncCopyName) is filed under the
// game of the archive it copies, at its minute plus a few milliseconds, once per name. Other names
// that do not read (a partial download) are skipped.
void FileCloudArchives(AppState& State, const QStringList& Names);

// The position of the newest date in Backups; on equal dates the earlier position. -1 when empty.
// Dates after NotAfter are passed over.
qint32 NewestBackup(const QList<TDateTime>& Backups,
                    TDateTime NotAfter = std::numeric_limits<TDateTime>::max());
// Of the game's archives stamped after its LastSave and not after NotAfter, the newest whose
// central directory can be read; damaged ones met on the way are added to State.DamagedArchives.
// -1 when there is none.
qint32 NewestWholeBackup(AppState& State, const RGameList& Game, TDateTime NotAfter);

// How far ahead of this computer's clock an archive may be stamped and still be offered: clocks
// and time zones of a user's computers differ by hours, never by more.
inline constexpr TDateTime MaxArchiveAhead = 1.0;  // one day
QString rsArchiveInTheFuture();                    // "%1": the archive's file name, "%2": its date-time

// One sweep: files the cloud folder's archives, then asks per game in list order about each whose
// newest archive is newer than LastSave (RestoreGame). Not asked about: an archive stamped more
// than MaxArchiveAhead after now (reported once per run and archive instead; it hides no other
// archive of its game), an archive declined earlier in this run, and any archive of a game whose
// process runs on this computer (asked once it has ended). A sweep that starts while another is
// still running (waiting for an answer), or while a backup or a restore runs (State.Working),
// does nothing. A restore that fails is shown (its text names the game and the archive) and its
// archive is passed over for the rest of the run, like a declined one; the sweep goes on with the
// next game.
void CheckCloudFolder(AppState& State, UserPrompts& Prompts);
