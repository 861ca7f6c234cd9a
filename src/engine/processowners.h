#pragma once
// One process name, one game. Archives are named after the process and the process monitor tells
// games apart by it, so two games under one name would pack into, and restore from, each other's
// archives.
#include <QString>
#include <QStringList>

#include "engine/appstate.h"
#include "engine/userprompts.h"

// The first game of Games, other than the one at Except, whose process is Process (letter case
// ignored, as the process monitor matches them); -1 when none.
qint32 GameUsingProcess(const TGameList& Games, const QString& Process, qint32 Except = -1);

// "%1": the process name, "%2": the game that already uses it.
QString rsProcessAlreadyUsed();
// The refusal for adding or changing a game to Process at position Index (-1: a new game), or an
// empty text when no other game uses it.
QString ProcessTakenText(const TGameList& Games, const QString& Process, qint32 Index = -1);

// For the rows of the manage-games dialog (names and processes in row order; Edited tells which
// were changed in it): the refusal for the first edited row whose process another row uses, or an
// empty text. Duplicates the list already held are left to ReportSharedProcesses.
QString EditedProcessClash(const QStringList& Names, const QStringList& Processes, const QList<bool>& Edited);

// Whether an earlier game of the list uses the same process: such a game is never backed up or
// restored, its archives being the first game's.
bool SharesEarlierGamesProcess(const TGameList& Games, qint32 Index);
// The same for every game at once, in one pass (polls and sweeps look at every game).
QList<bool> GamesSharingEarlierProcess(const TGameList& Games);

// "%1": the groups of games that share a process name, one per line.
QString rsGamesShareProcess();
// The message for a list that holds such groups (each: process, then the games' names), or an
// empty text.
QString SharedProcessesText(const TGameList& Games);
// Shows SharedProcessesText once per run, when it is not empty.
void ReportSharedProcesses(AppState& State, UserPrompts& Prompts);
