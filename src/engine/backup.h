#pragma once
// Packing a game's save folder into an archive in the cloud folder.
#include <QString>

#include "common/datetime.h"
#include "engine/appstate.h"

// "%1": the game's name, "%2": its save folder.
QString rsSaveFolderMissing();

// The stamp of a backup made at Time: Time's minute. It runs ahead of the clock only as far as a
// free name needs (BackupGame); which save is newer is decided by the archives' records, so a
// stamp no longer has to outrun LastSave (which itself never moves back).
TDateTime BackupStamp(TDateTime Time, TDateTime LastSave);
// The minute after Time's minute.
TDateTime NextMinute(TDateTime Time);
// How many minutes past its stamp a backup looks for a free name before it gives up.
inline constexpr int kMaxStampTries = 24 * 60;

// Backs up the game at GameIndex: Running becomes false, the save folder is packed into
// CloudFolder/BackupFileName(Process, BackupStamp(now, LastSave)), or the next free minute when a
// file already holds that name (nothing is ever replaced), as a long job (RunLongJob:
// events go on meanwhile), and only then LastSave takes that minute and the game list is saved.
// Throws EFileError when the save folder does not exist (an unmounted drive or a mistyped path
// must never travel as an empty archive that empties the folder on another computer) or the
// archive cannot be written; no file then carries the archive's name and LastSave keeps its old
// value, in memory and in the game list file, so a failed backup is never taken for a made one.
// After a made backup, the game's archives beyond the newest BackupsToKeep are deleted
// (PruneGameArchives).
// The archive carries a record (its id, this computer, the time, the contents' digest and the
// folder's lineage) in its comment, and the game then matches it. Links to folders that links
// may not lead to (LinkRules) are left out, and the job's end says so once in a run. YieldedTo marks the
// archive as set aside for another computer's archive of that id, which this computer takes next. A save
// folder that holds what its last match holds (the same content digest as LastDigest), while that archive is
// whole in the cloud folder (MatchedArchiveInCloud), is not packed again: no archive is made, the list is not
// touched, and the job's end says so (RJobEnd::Unchanged). When the matched archive has gone, the backup is
// made. A later save that the other program recorded in the game list file meanwhile (a later LastSave) is
// taken in first, with its match.
void BackupGame(AppState& State, qint32 GameIndex, const QString& YieldedTo = QString());

// Whether BackupGame would find the game's folder unchanged now (see above) and make no archive.
// Reads every save file.
bool BackupWouldChangeNothing(AppState& State, qint32 GameIndex);
