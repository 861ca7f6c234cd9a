#pragma once
// Both programs keep the game list in memory and write it whole: before a write, what the other
// one wrote meanwhile is taken in, so neither undoes the other's backups, additions or removals.
#include <QStringList>
#include <optional>

#include "engine/rgamelist.h"

// The games' identities (process, letter case ignored, and save folder), sorted: the list's
// membership, to tell whether it changed since the file was read.
QStringList GameListMembers(const TGameList& Games);

// Mine (memory) joined with File (what the file holds now). A game on both sides, by process
// (letter case ignored) and save folder, keeps the later LastSave, and with the file's later one
// the file's last match; it is updated so in Mine too. Mine's other fields win.
// Which games there are is a three-way merge against Base, the membership both started from: the
// file's games in the file's order, less those Mine removed since Base, and Mine's additions since
// Base after them, so two programs adding or removing games at once both keep their change. When
// the file still holds Base's games, or there is no Base, Mine is the result in Mine's order.
TGameList MergeGameLists(TGameList& Mine, const TGameList& File, const std::optional<QStringList>& Base);
