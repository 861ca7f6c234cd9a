#pragma once
// The changes the game management windows make to the game list and the cloud folder, kept out of
// the windows so that their rules can be tested without them.
#include <QList>
#include <QString>

#include "common/datetime.h"
#include "engine/appstate.h"

// Appends a game that was never backed up and takes part, and saves the list. Nothing is checked:
// empty texts, a missing folder or a process already listed are stored as given. The entry stays
// in memory when the save raises.
void AppendGame(AppState& State, const QString& Name, const QString& Process, const QString& SaveFolder);

// One row of the manage-games dialog, as texts: the caption and the six sub-items.
struct RGameRow {
  QString Name;
  QString Enabled;   // Bool2Str
  QString LastSave;  // DateTimeToStrNever, as shown when the dialog opened
  QString SaveFolder;
  QString Process;
  QString Index;   // the game's index in the list when the dialog opened
  QString Edited;  // "N", or "Y" once name, process or folder was edited
};

// A row per game, in list order, unmarked.
QList<RGameRow> GameRows(const TGameList& GameList);

// The list the rows stand for. Name, Enabled, SaveFolder and Process come from the rows; Backups
// start empty until the next sweep. LastSave is the game's current one: a backup made, or a
// restore done, while the dialog was open is not undone by the older time the row showed. A game
// still running under the same process, and still enabled, keeps its mark, so that its exit is
// still backed up. A row whose index names no game takes the time it shows.
TGameList RebuildGameList(const QList<RGameRow>& Rows, const TGameList& Current);

// Deletes the archive of Process made at Time from the cloud folder. True when it is gone
// (deleted now, or already missing); then Time also leaves the Backups of game GameIndex when that
// game exists. A file that cannot be deleted stays listed.
bool DeleteBackup(AppState& State, qint32 GameIndex, const QString& Process, TDateTime Time);
