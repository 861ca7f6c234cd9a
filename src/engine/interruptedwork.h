#pragma once
// Work of an earlier run that was cut short (the program killed, the computer switched off):
// restores half-way through their swap and temporary archives.
#include <QByteArray>
#include <QStringList>

#include "engine/appstate.h"

// Run at start, before any backup or restore: finishes or undoes every interrupted restore of the
// games' save folders (from its journal), removes this computer's own work folders and
// temporary archives that no running program of ours still writes, and returns a text for the
// user for each thing that needs saying (which restore came out old or new, what could not be
// removed, old copies of saves that an earlier version left behind and nothing may delete). A
// restore finished here also gets what it was to record (the game's LastSave, saved to the game
// list) and is named with its archive. Safety copies beyond the limit, and copies cut short, go.
// Calls SettleInterruptedRestores for every game, thoroughly.
QStringList CleanUpInterruptedWork(AppState& State);

// Finishes or undoes each interrupted restore of the save folder of the game of Process (of every
// game when empty), as the tray program does at its start and every command does before it
// touches a game, and returns the texts to tell (which restore came out old or new). A restore
// finished here gets what it was to record in the game list (LastSave, the match). A restore
// that runs now, in this program or another, is left alone. Without Thorough only folders with
// something of a restore beside or inside them are settled (two listings per game); Thorough also
// looks where the links in each save folder lead.
QStringList SettleInterruptedRestores(AppState& State, const QString& Process = {}, bool Thorough = false);

// The same for one save folder and one cloud folder (either may be empty).
QStringList CleanUpSaveFolder(const QString& saveFolder, const QString& gameName);
QStringList CleanUpCloudFolder(const QString& cloudFolder);
