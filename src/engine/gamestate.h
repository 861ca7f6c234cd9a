#pragma once
// What the main window's games list says about one game.
#include "common/datetime.h"
#include "engine/rgamelist.h"

enum class TGameState {
  Disabled,      // takes no part in backups and restores
  Playing,       // its process runs
  NewerInCloud,  // the cloud folder holds an archive newer than this computer's last backup or restore
  NotBackedUp,   // never backed up or restored on this computer
  Saved,         // this computer's saves are in the cloud folder
};

// In that order of precedence: a disabled game is Disabled whatever else holds.
TGameState GameState(const RGameList& Game);

// The newest archive time the sweeps found for the game; 0.0 when none.
TDateTime NewestArchive(const RGameList& Game);
