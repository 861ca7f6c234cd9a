#pragma once
// The changes the game management windows make to the game list and the cloud folder, kept out of
// the windows so that their rules can be tested without them.
#include <QList>
#include <QString>

#include "common/datetime.h"
#include "engine/appstate.h"

// Appends a game that was never backed up and takes part, and saves the list. Empty texts or a
// missing folder are stored as given; the save checks the process and the folder against the list
// as the file holds it then, and raises EGameListRefused (the game is then not in the list). The
// entry stays in memory when the file cannot be written.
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
  QString Id;      // the game's Id: the list may change while the dialog is open
};

// A row per game, in list order, unmarked.
QList<RGameRow> GameRows(const TGameList& GameList);

// The list the rows stand for. Name, Enabled, SaveFolder and Process come from the rows; Backups
// start empty until the next sweep. LastSave is the game's current one (found by Id): a backup
// made, or a restore done, while the dialog was open is not undone by the older time the row
// showed. A game still running under the same process, and still enabled, keeps its mark, so that
// its exit is still backed up. A row whose game is gone takes the time it shows.
TGameList RebuildGameList(const QList<RGameRow>& Rows, const TGameList& Current);

// Deletes the archive of Process made at Time from the cloud folder. True when it is gone
// (deleted now, or already missing); then Time also leaves the Backups of game GameIndex when that
// game exists. A file that cannot be deleted stays listed.
bool DeleteBackup(AppState& State, qint32 GameIndex, const QString& Process, TDateTime Time);
