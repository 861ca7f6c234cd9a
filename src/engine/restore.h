#pragma once
// Restoring a game's save folder from one of its archives in the cloud folder.
#include <QString>

#include "common/datetime.h"
#include "engine/appstate.h"
#include "engine/userprompts.h"

QString rsRestoreCaption();   // "Restaurar copia de seguridad"
QString rsRestoreQuestion();  // holds %game%, %dateCF% and %dateCFG%

// The question for restoring an archive of ArchiveTime over a game last saved at LastSave:
// %game% becomes the name, %dateCF% the archive's date-time in the regional format (no time at
// midnight), %dateCFG% the last save or "Nunca"; placeholders are found without regard to case.
QString RestoreQuestionText(const QString& GameName, TDateTime ArchiveTime, TDateTime LastSave);

// Asks whether to restore archive BackupIndex of game GameIndex and restores on yes. Timers go on
// while the question waits; when the game's entry or LastSave changed meanwhile (a backup made on
// this computer, the list rebuilt), the answer no longer fits the list and nothing is restored:
// an older archive never overwrites newer local saves.
void RestoreGame(AppState& State, UserPrompts& Prompts, qint32 GameIndex, qint32 BackupIndex);

// Replaces the save folder's contents by the archive's (see ReplaceFolderContents: on any failure
// the folder is left exactly as it was and EFileError is thrown). Only a completed restore sets
// LastSave to the archive's time and saves the game list. A restore that was made but left its
// old copy behind is recorded and then reported with EFileError.
void DoRestoreGame(AppState& State, qint32 GameIndex, qint32 BackupIndex);
