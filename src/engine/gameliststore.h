#pragma once
// The game list file, SorvaneList.ini in the data folder:
//   [Main]  GameCount=<n>
//   [g0] .. [g<n-1>]  Name, Process, SaveFolder, LastSave (regional date-time text), Enabled (1/0)
// Sections and keys the program does not read stay in the file.
#include <QString>
#include <functional>

#include "engine/appstate.h"

// DataFolder + "/SorvaneList.ini"; empty when DataFolder is not known yet.
QString GameListFilePath(const RConfig& Config);

// Replaces State.GameList with the file's entries; always true. A missing file gives an empty
// list; a damaged one gives what can be read and defaults for the rest (a missing or unreadable
// LastSave is 0.0, a missing Enabled is true). GameCount is taken at most as the number of
// sections in the file other than "Main", and below 0 as 0.
bool LoadGameList(AppState& State);

// Writes the whole list, creating the data folder when needed; true when it returns. Both programs
// write it: under a lock on SorvaneList.lock beside it, the file is read again and joined with the
// list (MergeGameLists): the games this list added or removed since it was read (State.StoredMembers)
// are added to or removed from the file's games. The list in memory takes the file's later saves of its
// games, never its games. Raises EFileError when the file cannot be written; the old file and the
// list in memory stay as they were.
bool SaveGameList(AppState& State);

// Called by each save while it holds the lock, before it reads the file; empty: nothing.
void SetGameListSaveHookForTesting(std::function<void()> hook);
