#pragma once
// GAME on the command line: a game's name or its process name, letter case ignored.
#include <QString>

#include "engine/rgamelist.h"

// The game's index; -1 after telling on standard error that Given names no game (with the games
// whose name or process holds it, or all of them) or more than one (with those).
qint32 FindGame(const TGameList& Games, const QString& Given);
