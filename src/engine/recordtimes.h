#pragma once
// The times questions and listings show for saves. An archive's name takes whatever minute is
// free, and a minute freed by retention can be taken again by a later save, so names can put two
// saves in the wrong order; the records say when each save was made.
#include "common/datetime.h"
#include "engine/appstate.h"

// The game's archive at Time (its time in Backups): its record's time in local time, else its stamp.
TDateTime ShownArchiveTime(AppState& State, const RGameList& Game, TDateTime Time);

// This computer's save as the game last backed it up or restored it: the record's time of the
// archive its folder last matched while that archive is in the cloud folder, else LastSave (0.0
// for never).
TDateTime ShownSaveTime(AppState& State, const RGameList& Game);
