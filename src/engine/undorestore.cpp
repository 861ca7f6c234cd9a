#include "engine/undorestore.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "common/datetimetext.h"
#include "common/errors.h"
#include "engine/gameliststore.h"
#include "engine/longjob.h"
#include "engine/processmonitor.h"
#include "engine/savefolderrules.h"
#include "engine/snapshotmatch.h"

QString rsUndoRestoreCaption() {
  return QCoreApplication::translate("unitmain", "Deshacer la última restauración");
}
QString rsUndoRestoreQuestion() {
  return QCoreApplication::translate(
      "unitmain",
      "Las partidas guardadas de \"%1\" volverán a estar como estaban antes de "
      "la última restauración, según la copia local del %2.\n¿Quieres "
      "deshacer la restauración?");
}
QString rsUndoRestoreRunning() {
  return QCoreApplication::translate("unitmain",
                                     "No se puede deshacer la restauración de \"%1\" mientras el juego está "
                                     "en marcha. Ciérralo y vuelve a intentarlo.");
}

std::optional<TUndoRestore> LastRestoreUndo(const AppState& State) {
  const std::optional<TSafetySnapshot> newest = NewestSafetySnapshot();
  if (!newest) return std::nullopt;
  const QString folder = QFileInfo(newest->Path).absolutePath();
  // The first game of a process name is the one its archives and copies belong to.
  for (qint32 i = 0; i < State.GameList.size(); ++i) {
    const QString& process = State.GameList[i].Process;
    if (process.isEmpty()) continue;
    if (QFileInfo(SafetySnapshotFolderOf(process)).absoluteFilePath() == folder)
      return TUndoRestore{i, *newest};
  }
  return std::nullopt;
}

void UndoLastRestore(AppState& State, UserPrompts& Prompts) {
  const std::optional<TUndoRestore> undo = LastRestoreUndo(State);
  if (!undo) return;
  const RGameList asked = State.GameList[undo->GameIndex];
  if (!Prompts.AskYesNo(rsUndoRestoreCaption(),
                        rsUndoRestoreQuestion().arg(asked.Name, DateTimeText(undo->Snapshot.Time))))
    return;
  // Timers go on while the question waits: the answer fits only what was asked about.
  const std::optional<TUndoRestore> now = LastRestoreUndo(State);
  if (!now || now->GameIndex != undo->GameIndex || now->Snapshot.Path != undo->Snapshot.Path) return;
  const RGameList game = State.GameList[now->GameIndex];
  if (game.Process != asked.Process || game.SaveFolder != asked.SaveFolder) return;
  if (IsProcessRunning(RunningProcessSet(), game.Process)) {
    Prompts.ShowMessage(rsUndoRestoreCaption(), rsUndoRestoreRunning().arg(game.Name), TMsgKind::Warning);
    return;
  }
  CheckSaveFolderOrRaise(State.Config.CloudFolder, State.GameList, now->GameIndex);
  const QString snapshot = now->Snapshot.Path;
  // Read before the swap, which prunes old copies. A copy without one (an older version's) leaves
  // the lineage unknown: the next backup then descends from nothing rather than from the archive
  // whose saves the undo took out.
  const RFolderMatch match = ReadFolderMatch(snapshot).value_or(RFolderMatch{});
  const LinkRules links(State.Config.CloudFolder, State.GameList, now->GameIndex);
  QStringList warnings;
  RunLongJob(State, sRestoring, [&](const ZipProgress& progress) {
    warnings = ReplaceSaveFolderSafely(game, links, snapshot, progress);
  });
  SetHoldsUndoneRestore(game.Process, true);
  // The folder descends again from what it matched before the restore.
  if (const qint32 i = GameAfterJob(State, now->GameIndex, game); i >= 0) {
    PutFolderMatch(State.GameList[i], match);
    SaveGameList(State);
  }
  if (!warnings.isEmpty()) throw EFileError(warnings.join(u'\n'));
}
