#pragma once
// The game list file, SorvaneList.ini in the data folder:
//   [Main]  GameCount=<n>
//   [g0] .. [g<n-1>]  Id, Name, Process, SaveFolder, LastSave (regional date-time text), Enabled (1/0)
// Sections of games beyond GameCount are removed; other sections and keys stay in the file.
#include <QString>
#include <functional>

#include "common/errors.h"
#include "engine/appstate.h"

// A change of the list that the rules refuse against the list as the file held it when the change
// was written (another program added that process or a folder around this one meanwhile). The
// text says which and why; everything else of the save was written.
class EGameListRefused : public SorvaneError {
  using SorvaneError::SorvaneError;
};

// DataFolder + "/SorvaneList.ini"; empty when DataFolder is not known yet.
QString GameListFilePath(const RConfig& Config);

// Replaces State.GameList with the file's entries; always true. A missing file gives an empty
// list; a damaged one gives what can be read and defaults for the rest (a missing or unreadable
// LastSave is 0.0, a missing Enabled is true). GameCount is taken at most as the number of
// sections in the file other than "Main", and below 0 as 0. Games written without an Id (older
// versions) get one made from their process, folder and place, the same in both programs.
bool LoadGameList(AppState& State);

// Writes the list, creating the data folder when needed; true when it returns. Both programs write
// it: under a lock on SorvaneList.lock beside it, this program's changes since it last read the
// file are applied to the file as it is now (MergeGameLists), and the list in memory becomes the
// result. A game this program added, or whose process or save folder it changed, is checked again
// there (ProcessTakenText, SaveFolderRefusal): a refused one is left out (an addition) or keeps the
// file's process and folder, the rest is written, and EGameListRefused tells why. Raises
// EFileError when the file cannot be written; the old file and the list in memory stay as they were.
bool SaveGameList(AppState& State);

// Takes in what another program wrote to the file since this one last read or wrote it, keeping
// this program's unsaved edits as SaveGameList would. True when the list in memory changed; games
// may have moved, come or gone (find them again by Id). Cheap when the file is as it was: one
// look at its stamp. A file gone from the folder changes nothing.
bool RefreshGameList(AppState& State);

// The position of the game with that Id, -1 when none.
qint32 GameIndexById(const TGameList& Games, const QString& Id);

// Called by each save while it holds the lock, before it reads the file; empty: nothing.
void SetGameListSaveHookForTesting(std::function<void()> hook);
