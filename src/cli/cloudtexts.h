#pragma once
// What several commands tell about a game's saves in the cloud folder.
#include <QString>

#include "engine/rgamelist.h"

// The game's saves split from another computer's (Archive being the other computer's newest):
// nothing is restored, and where to look instead.
QString DivergedNothingRestored(const RGameList& Game, TDateTime Archive);
