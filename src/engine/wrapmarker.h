#pragma once
// While `sorvane wrap` runs a game it holds a lock on a marker file of that game, beside the game
// list; the tray program's poll leaves such a game to it, so each session is backed up once.
#include <QString>

#include "engine/rconfig.h"

// DataFolder + "/SorvaneWrap-<process>.lock", the process case-folded (as games are matched) and
// percent-encoded; empty when DataFolder is not known.
QString WrapMarkerPath(const RConfig& Config, const QString& Process);

// Whether a wrap holds the marker of Process now. Never waits.
bool WrappedElsewhere(const RConfig& Config, const QString& Process);
