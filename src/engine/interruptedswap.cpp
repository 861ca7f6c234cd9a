#include "engine/interruptedswap.h"

#include <QCoreApplication>

#include "engine/folderswitch.h"
#include "engine/savefiles.h"
#include "platform/rawfiles.h"

namespace {

using Mode = RestoreJournal::Mode;
using Phase = RestoreJournal::Phase;

QString FromSystem(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

QString rsFolderReplacedSince() {
  return QCoreApplication::translate("unitmain", "la carpeta ya no es la que se restauró");
}

InterruptedFolder Settled(const RestoreJournal& j, SwapOutcome outcome, const std::string& why) {
  return {j.folder, j.work, outcome, outcome == SwapOutcome::Stuck ? FromSystem(why) : QString()};
}

// A restore of one folder, as older versions left it too.
InterruptedFolder SettleAlone(const RestoreJournal& j) {
  std::string why;
  if (j.committed) return Settled(j, SwapOutcome::New, why);                   // what is left is the old copy
  if (folderswitch::IsExchanged(j)) return Settled(j, SwapOutcome::New, why);  // the rest is the old copy
  if (j.mode == Mode::Moves && j.phase == Phase::In)
    return Settled(j, folderswitch::MoveRestIn(j, why) ? SwapOutcome::New : SwapOutcome::Stuck, why);
  return Settled(j, folderswitch::SwitchBack(j, why) ? SwapOutcome::Old : SwapOutcome::Stuck, why);
}

// A part of a restore through links, to the side its group was decided on.
InterruptedFolder SettleAs(const RestoreJournal& j, bool finish) {
  std::string why;
  if (!finish)
    return Settled(j, folderswitch::SwitchBack(j, why) ? SwapOutcome::Old : SwapOutcome::Stuck, why);
  if (folderswitch::IsExchanged(j)) return Settled(j, SwapOutcome::New, why);
  if (j.mode == Mode::Moves)
    return Settled(j, folderswitch::MoveRestIn(j, why) ? SwapOutcome::New : SwapOutcome::Stuck, why);
  // Every part had switched, yet this folder is not the one swapped in: leave it all alone.
  InterruptedFolder stuck = Settled(j, SwapOutcome::Stuck, why);
  stuck.error = rsFolderReplacedSince();
  return stuck;
}

bool RemoveWork(InterruptedFolder& f) {
  std::string why;
  if (folderswitch::RemoveWork(f.work, why)) return true;
  f.error = FromSystem(why);
  return false;
}

// The save folder's work goes, unless it holds a record of a finished restore still to be stored.
void KeepOrRemove(InterruptedFolder& self, const RestoreJournal& j) {
  self.record = j.record;
  if (self.outcome == SwapOutcome::New && j.record.IsSet()) {
    self.record.work = j.work;
    return;
  }
  RemoveWork(self);
}

bool IsWorkFolder(const QByteArray& path) {
  return path.mid(path.lastIndexOf('/') + 1).startsWith(kRestoreWorkPrefix);
}

QList<InterruptedFolder> SettleGroup(const RestoreJournal& main) {
  QList<InterruptedFolder> parts;
  for (const QByteArray& work : main.parts) {
    if (!IsWorkFolder(work)) continue;  // not ours to touch
    RestoreJournal part;
    if (ReadJournal(work, part)) {
      if (part.group == main.work) parts.append(SettleAs(part, main.committed));
    } else if (!folderswitch::Exists(work + "/journal")) {
      // Its journal went first when it was removed or discarded: only a copy is left.
      parts.append({{}, work, main.committed ? SwapOutcome::New : SwapOutcome::Old, {}});
    }
  }
  InterruptedFolder self = SettleAs(main, main.committed);

  bool partsGone = true;
  for (InterruptedFolder& part : parts)
    partsGone = part.outcome != SwapOutcome::Stuck && RemoveWork(part) && partsGone;
  // Finished, the save folder's journal keeps the record for the parts still to be done; undone,
  // a part's journal alone is undone again, so the record may go.
  if (self.outcome != SwapOutcome::Stuck && (partsGone || !main.committed)) KeepOrRemove(self, main);
  parts.prepend(self);
  return parts;
}

}  // namespace

QList<InterruptedFolder> FinishInterruptedRestore(const RestoreJournal& journal) {
  if (journal.group.isEmpty() && journal.parts.isEmpty()) {
    InterruptedFolder self = SettleAlone(journal);
    if (self.outcome != SwapOutcome::Stuck) KeepOrRemove(self, journal);
    return {self};
  }
  RestoreJournal main = journal;
  if (!journal.group.isEmpty() && !(IsWorkFolder(journal.group) && ReadJournal(journal.group, main) &&
                                    main.parts.contains(journal.work))) {
    InterruptedFolder self = SettleAs(journal, false);
    if (self.outcome != SwapOutcome::Stuck) RemoveWork(self);
    return {self};
  }
  return SettleGroup(main);
}
