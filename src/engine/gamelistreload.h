#pragma once
// The game list file changed under a running program (the command line added, removed or
// switched a game, or made a backup): the list is read again.
#include "engine/appstate.h"

// Replaces State.GameList with the file's entries, as LoadGameList does. What only memory holds
// (Running, and the archives the sweeps found: Backups, BackupFiles) stays with the game of the
// same process, letter case ignored, as the process monitor and the archive names match them.
void ReloadGameList(AppState& State);
