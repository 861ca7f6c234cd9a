#pragma once
// How a backup or a restore ended, for whoever tells the user (the desktop's notifications).
#include <QString>

#include "common/datetime.h"
#include "engine/tstatus.h"

struct RJobEnd {
  TStatus Kind = sBackingUp;  // sBackingUp or sRestoring
  QString Game;               // the game's name
  TDateTime Time = 0.0;       // the archive's time: made by the backup, or restored
  bool Failed = false;
  QString Error;              // the failure's text; empty when it succeeded
  QString Note;               // what the player must hear of a made job, even when made jobs are not told
  // A backup that found the save folder as its last match left it: no archive was made, and Time
  // is the time of the archive that already holds the saves.
  bool Unchanged = false;
};
