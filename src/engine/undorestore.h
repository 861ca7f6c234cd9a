#pragma once
// Undoing the last restore: the newest safety copy of the game restored last goes back into its
// save folder, through the same safe restore (which takes a copy first, so an undo can be undone).
#include <QString>
#include <optional>

#include "engine/appstate.h"
#include "engine/safetysnapshots.h"
#include "engine/userprompts.h"

struct TUndoRestore {
  qint32 GameIndex = -1;
  TSafetySnapshot Snapshot;
};

// The game of the newest safety copy of all (the last restore made on this computer, in this run
// or an earlier one) and that copy; nullopt when there is none or its game is no longer in the
// list. Reads only the copies' folder.
std::optional<TUndoRestore> LastRestoreUndo(const AppState& State);

QString rsUndoRestoreCaption();   // "Deshacer la última restauración"
QString rsUndoRestoreQuestion();  // "%1": the game's name, "%2": the copy's date-time
QString rsUndoRestoreRunning();   // "%1": the game's name

// Asks (naming the game and the copy's time) and on yes restores the copy with
// ReplaceSaveFolderSafely. Nothing is restored while the game runs here (the user is told), or
// when the copy or the game's entry changed while the question waited. The game's match
// (LastArchiveId, LastDigest, LastLineage) becomes the one kept in the copy (what the folder
// matched before the restore; none for a copy without it) and the game list is saved, so the
// next backup names its true parent. LastSave stays (it never moves back, so later backups are
// stamped after every state this computer held); the folder is marked (SetHoldsUndoneRestore)
// until the next backup, so that a restore question warns when the copy's match is not known.
// Errors come as EFileError.
void UndoLastRestore(AppState& State, UserPrompts& Prompts);
