#pragma once
// The process poll: which listed games run, and a backup for each one that has just ended.
#include <QSet>
#include <QString>

#include "engine/appstate.h"

QString rsNone();  // "Ninguno"

// The names of the running processes, case-folded, for whole-name lookups that ignore case.
QSet<QString> RunningProcessSet();

// Whether a game's Process is among the running names. A Process that holds a folder never
// matches: process names never do.
bool IsProcessRunning(const QSet<QString>& Running, const QString& Process);

// One poll. Per game in list order: found and enabled -> Running; found and disabled -> not
// Running, no backup; not found while Running -> BackupGame; else nothing. A game that a
// `sorvane wrap` runs (WrappedElsewhere) is neither Running nor backed up: the wrap backs it up.
// An error of a backup ends the poll at that game (the later games wait for the next poll) and
// reaches the caller.
// Returns the running-games text for the display (ShowRunningGames). While a backup or a restore
// runs (State.Working) the poll looks at nothing and only returns that text.
QString CheckRunning(AppState& State);

// The running games as "A","B" (each name in double quotes, joined by a comma without a blank),
// or rsNone() when none runs.
QString ShowRunningGames(const AppState& State);
