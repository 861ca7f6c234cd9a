#pragma once
// Both programs keep the game list in memory and write it whole: before a write, what the other
// one wrote meanwhile is taken in, so neither undoes the other's backups, additions or removals.
#include <QStringList>

#include "engine/rgamelist.h"

// The games' identities (process, letter case ignored, and save folder), sorted: the list's
// membership, to tell whether it changed since the file was read.
QStringList GameListMembers(const TGameList& Games);

// Mine (memory) joined with File (what the file holds now). A game on both sides, by process
// (letter case ignored) and save folder, keeps the later LastSave, and with the file's later one
// the file's last match; it is updated so in Mine too. Mine's other fields win. MineDecidesMembers:
// the result holds Mine's games in Mine's order; otherwise the file's games in the file's order
// (games only Mine holds were removed by the other program).
TGameList MergeGameLists(TGameList& Mine, const TGameList& File, bool MineDecidesMembers);
