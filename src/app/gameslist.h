#pragma once
// The games list of the main window: each game's name, state, last backup or restore on this
// computer and newest archive in the cloud folder. With no games it says how to add one.
#include <QString>

#include "engine/gamestate.h"
#include "engine/rgamelist.h"

class QLabel;
class QTreeWidget;

QString GameStateText(TGameState State);
QString rsNoArchive();  // the cloud column of a game without archives

// Refills list from Games, keeping the selected game selected; each row's data holds its index
// in Games (GameIndexRole). Shows empty instead of list when there is no game. States, when
// given, holds each game's state (what the running program knows); else the list alone tells.
void FillGamesList(QTreeWidget* list, QLabel* empty, const TGameList& Games,
                   const QList<TGameState>& States = {});

inline constexpr int GameIndexRole = 0x0100;  // Qt::UserRole
