#pragma once
// The record a restore keeps of its swap, so that a run stopped at any point (a crash, a kill,
// a power cut) can be finished or undone at the next start.
//
// A restore through links to folders outside the save folder swaps several folders, each with a
// work folder and journal of its own, and they must end up all old or all new. The save folder's
// journal (the main one) then lists the other parts' work folders and, once every part has
// switched, says so (committed); each other part's journal names the main one's work folder
// (group). A journal with none of these is a restore of one folder, as older versions wrote it.
#include <QByteArray>
#include <QList>
#include <QString>

// What a restore sets once the save folder holds the archive: the game's LastSave. It travels in
// the save folder's journal from before the switch until the game list holds it, so that a
// restore finished at the next start is recorded there too.
struct RestoreRecord {
  QString process;    // the game's process name
  QString archive;    // the archive's file name
  double time = 0.0;  // its date-time, LastSave's new value
  QByteArray work;    // set by the restore: the work folder whose journal holds the record
  bool IsSet() const { return !process.isEmpty(); }
};

struct RestoreJournal {
  enum class Mode { Exchange, Moves };
  // Exchange: the new tree and the save folder are swapped in one step. Moves: their entries are
  // moved one by one: Out (old entries into old/), In (new entries into the folder), Back
  // (undoing a failed In). Graft comes first in both: entries a backup never holds are moved from
  // the save folder into the new tree, so that they stay.
  enum class Phase { Graft, Out, In, Back };

  QByteArray folder;  // the save folder (its real path)
  QByteArray work;    // the hidden work folder: journal, new/ (the extracted tree), old/
  Mode mode = Mode::Exchange;
  Phase phase = Phase::Graft;
  quint64 newDevice = 0, newInode = 0;   // new/ before the exchange: after it, the folder is this
  QList<QByteArray> kept;                // relative paths moved from the folder into new/
  QList<QByteArray> oldNames, newNames;  // the entries directly in the folder and in new/ (Moves)
  QByteArray group;                      // a linked folder's part: the main part's work folder
  QList<QByteArray> parts;               // the main part: the work folders of the other parts
  bool committed = false;                // the main part: every part had switched
  RestoreRecord record;                  // the main part: what to record once finished

  QByteArray NewTree() const { return work + "/new"; }
  QByteArray OldTree() const { return work + "/old"; }
  QByteArray File() const { return work + "/journal"; }
};

// The file in a work folder that its restore holds locked while it runs.
inline constexpr char kRunningRestoreLock[] = "running";

// Writes the journal into its work folder in one step (temporary file, flushed, renamed).
bool WriteJournal(const RestoreJournal& journal, QString& error);
// Reads the journal of a work folder; false when there is none or it is not whole.
bool ReadJournal(const QByteArray& work, RestoreJournal& journal);
