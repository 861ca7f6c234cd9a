#pragma once
// Finishing or undoing, at the next start, a restore that was stopped half-way, from the journals
// its parts left in their work folders.
//
// A restore of one folder is finished when the exchange had happened or every old entry had been
// moved out (the journal says In), and undone otherwise. A restore through links to other folders
// is settled as a whole, by one rule: it is finished only when the save folder's journal records
// that every part had switched (committed), and otherwise every part is undone. The record is
// written once, after the last part switched, so each interruption falls on one side of it; the
// old copies are removed only after it, the save folder's last. A linked folder's journal whose
// save folder journal is gone belongs to a restore that never began to switch: it is undone.
#include <QByteArray>
#include <QList>
#include <QString>

#include "engine/restorejournal.h"

enum class SwapOutcome {
  Old,    // undone: the folder holds what it held before the restore
  New,    // finished: the folder holds the archive's contents
  Stuck,  // neither could be completed; nothing was removed
};

// One folder of an interrupted restore and what became of it. error: why, for Stuck; otherwise
// why its work folder could not be removed (the next start tries again), or empty. An empty
// folder is a work folder of the restore with nothing left to settle, only to remove.
struct InterruptedFolder {
  QByteArray folder, work;
  SwapOutcome outcome = SwapOutcome::Old;
  QString error;
  // The save folder's: what its restore was to record. For a finished one, its work folder then
  // stays (record.work) until the caller has stored it and calls ForgetRestoreRecord.
  RestoreRecord record;
};

// Settles the restore that journal (read from a work folder) belongs to, every part of it, and
// removes the work folders that are done with (but the one that holds a record to store). Returns each folder
// of that restore, the save folder first, with every work folder it looked at.
QList<InterruptedFolder> FinishInterruptedRestore(const RestoreJournal& journal);
