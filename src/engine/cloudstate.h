#pragma once
// Where a game stands against the cloud folder, judged as the sweep judges it (by the archives'
// records, else by their stamps) but without asking or changing anything. For listings.
#include "engine/appstate.h"

enum class TCloudState {
  UpToDate,       // this computer's save is the newest the cloud folder holds
  NewerInCloud,   // the sweep would offer an archive as a restore
  Diverged,       // another computer saved apart from this one's save
  NeverBackedUp,  // no backup or restore on this computer, and nothing newer to take
};

struct RCloudState {
  TCloudState State = TCloudState::NeverBackedUp;
  TDateTime Archive = 0.0;  // the archive judged newer or diverged (its time in Backups); 0.0 for none
};

// The game's Backups must have been filed (FileCloudArchives). Reads the archives' records.
RCloudState JudgeCloudState(AppState& State, qint32 GameIndex);
