#pragma once
// What the main window's games list says about one game.
#include "common/datetime.h"
#include "engine/appstate.h"
#include "engine/rgamelist.h"

enum class TGameState {
  Disabled,      // takes no part in backups and restores
  Playing,       // its process runs
  Parted,        // another computer saved apart from this one, and the user has not chosen yet
  NewerInCloud,  // the cloud folder holds an archive newer than this computer's last backup or restore
  OnlyHere,      // an undo put back saves that no archive holds until the next backup
  NotBackedUp,   // never backed up or restored on this computer
  Saved,         // this computer's saves are in the cloud folder
};

// In that order of precedence: a disabled game is Disabled whatever else holds.
TGameState GameState(const RGameList& Game);

// The same, with what the running program knows besides the list: a divergence put to the user
// in this run and not settled (left for later, or still asked), and saves an undo put back.
TGameState GameState(const AppState& State, qint32 GameIndex);

// The newest archive time the sweeps found for the game; 0.0 when none.
TDateTime NewestArchive(const RGameList& Game);
