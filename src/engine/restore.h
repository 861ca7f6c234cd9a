#pragma once
// Restoring a game's save folder from one of its archives in the cloud folder.
#include <QString>

#include "common/datetime.h"
#include "engine/appstate.h"
#include "engine/userprompts.h"

QString rsRestoreCaption();       // "Restaurar copia de seguridad"
QString rsRestoreQuestion();      // holds %game%, %dateCF% and %dateCFG%
QString rsRestoreEmptyArchive();  // the added line when the archive holds no file at all

// The question for restoring an archive of ArchiveTime over a game last saved at LastSave:
// %game% becomes the name, %dateCF% the archive's date-time in the regional format (no time at
// midnight), %dateCFG% the last save or "Nunca"; placeholders are found without regard to case.
QString RestoreQuestionText(const QString& GameName, TDateTime ArchiveTime, TDateTime LastSave);

// Asks whether to restore archive BackupIndex of game GameIndex and restores on yes. When the
// archive holds no file while the save folder does, the question says that the folder would be
// emptied. When the save folder holds what its last match does not (NewestUnsyncedChange), the
// question says so and "No" is its default button. "No" (or closing the box) is remembered for the
// run: the sweep does not ask about that archive again. Timers go on while the question waits; when
// the game's entry or LastSave changed meanwhile (a backup made on this computer, the list
// rebuilt), or the game has started, the answer no longer fits and nothing is restored: an older
// archive never overwrites newer local saves, and a running game's folder is never swapped.
void RestoreGame(AppState& State, UserPrompts& Prompts, qint32 GameIndex, qint32 BackupIndex);

// "%1": the game, "%2": the archive's file name, "%3": why, which says what became of the folder.
QString rsRestoreFailed();

// Replaces the save folder's contents by the archive's through ReplaceSaveFolderSafely (a safety
// copy first; on any failure the folder is left exactly as it was and EFileError is thrown), as a
// long job (RunLongJob). Only a completed restore records the archive's time in LastSave (never
// moving it back: a later backup must still be stamped after every state this computer has held)
// and saves the game list. A restore that was made but left its old copy behind is recorded and
// then reported with EFileError. A failure comes as EFileError (rsRestoreFailed).
void DoRestoreGame(AppState& State, qint32 GameIndex, qint32 BackupIndex);
