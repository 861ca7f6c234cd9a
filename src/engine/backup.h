#pragma once
// Packing a game's save folder into an archive in the cloud folder.
#include <QString>

#include "common/datetime.h"
#include "engine/appstate.h"

// "%1": the game's name, "%2": its save folder.
QString rsSaveFolderMissing();

// The stamp of a backup made at Time after a last backup or restore at LastSave: Time's minute,
// or the minute after LastSave when the clock is behind it (or in its minute), so that a new
// backup is always newer than the state it replaces and LastSave never moves back.
TDateTime BackupStamp(TDateTime Time, TDateTime LastSave);

// Backs up the game at GameIndex: Running becomes false, the save folder is packed into
// CloudFolder/BackupFileName(Process, BackupStamp(now, LastSave)) as a long job (RunLongJob:
// events go on meanwhile), and only then LastSave takes that minute and the game list is saved.
// Throws EFileError when the save folder does not exist (an unmounted drive or a mistyped path
// must never travel as an empty archive that empties the folder on another computer) or the
// archive cannot be written; no file then carries the archive's name and LastSave keeps its old
// value, in memory and in the game list file, so a failed backup is never taken for a made one.
// After a made backup, the game's archives beyond the newest BackupsToKeep are deleted
// (PruneGameArchives).
void BackupGame(AppState& State, qint32 GameIndex);
