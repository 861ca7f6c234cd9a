#pragma once
// Packing a game's save folder into an archive in the cloud folder.
#include "engine/appstate.h"

// Backs up the game at GameIndex: Running becomes false, the save folder is packed into
// CloudFolder/BackupFileName(Process, the current minute) (replacing an archive of the same
// minute), and only then LastSave takes that minute and the game list is saved.
// Throws EFileError when the archive cannot be written; no file then carries the archive's name
// and LastSave keeps its old value, in memory and in the game list file, so a failed backup is
// never taken for a made one.
void BackupGame(AppState& State, qint32 GameIndex);
