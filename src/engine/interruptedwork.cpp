#include "engine/interruptedwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>

#include "common/errors.h"
#include "common/pathtools.h"
#include "engine/archiverecord.h"
#include "engine/foldercontents.h"
#include "engine/gameliststore.h"
#include "engine/interruptedswap.h"
#include "engine/lineage.h"
#include "engine/restorejournal.h"
#include "engine/safetysnapshots.h"
#include "engine/savefiles.h"
#include "engine/savefolderrules.h"
#include "platform/filelock.h"
#include "platform/folderlisting.h"
#include "platform/machinetag.h"
#include "platform/rawfiles.h"

namespace {

// Work folders of the current version and old copies of an earlier one, which kept no journal.
constexpr char kOldCopyPrefix[] = ".sorvane-old-";

QString rsRestoreUndone(const QString& game, const QByteArray& folder) {
  return QCoreApplication::translate(
             "unitmain",
             "La restauración de \"%1\" se interrumpió antes de terminar. La carpeta \"%2\" "
             "queda como estaba antes de restaurar.")
      .arg(game, ShownPath(folder));
}
QString rsRestoreFinished(const QString& game, const QByteArray& folder) {
  return QCoreApplication::translate(
             "unitmain",
             "La restauración de \"%1\" se interrumpió al final y se ha completado. La carpeta "
             "\"%2\" tiene el contenido de la copia restaurada.")
      .arg(game, ShownPath(folder));
}
QString rsRestoreFinishedFrom(const QString& game, const QString& archive, const QByteArray& folder) {
  return QCoreApplication::translate(
             "unitmain",
             "La restauración de \"%1\" desde la copia \"%2\" se interrumpió al final y se ha "
             "completado. La carpeta \"%3\" tiene el contenido de esa copia.")
      .arg(game, archive, ShownPath(folder));
}
QString rsRestoreUndoneFrom(const QString& game, const QString& archive, const QByteArray& folder) {
  return QCoreApplication::translate(
             "unitmain",
             "La restauración de \"%1\" desde la copia \"%2\" se interrumpió antes de terminar. La "
             "carpeta \"%3\" queda como estaba antes de restaurar.")
      .arg(game, archive, ShownPath(folder));
}
QString rsRestoreStuck(const QString& game, const QByteArray& folder, const QByteArray& work,
                       const QString& why) {
  return QCoreApplication::translate(
             "unitmain",
             "La restauración de \"%1\" se interrumpió y no se pudo completar ni deshacer "
             "(%4). No se ha borrado nada: el contenido está en \"%2\" y en \"%3\".")
      .arg(game, ShownPath(folder), ShownPath(work), why);
}
QString rsCannotRemove(const QByteArray& path, const QString& why) {
  return QCoreApplication::translate("unitmain", "No se pudo borrar \"%1\": %2").arg(ShownPath(path), why);
}
QString rsOldCopyFound(const QByteArray& path) {
  return QCoreApplication::translate(
             "unitmain",
             "En \"%1\" queda una copia anterior de partidas guardadas de una restauración "
             "que se interrumpió. Compruébala y bórrala cuando ya no la necesites.")
      .arg(ShownPath(path));
}

using GameNames = QHash<QByteArray, QString>;  // real save folder -> game
// Stores what a finished restore was to record; false when it could not (the record then stays
// for the next start).
using StoreRecord = std::function<bool(const QByteArray& folder, const RestoreRecord& record)>;

void CleanUpBeside(const QByteArray& base, const GameNames& games, const StoreRecord& store,
                   QSet<QByteArray>& settled, QStringList& notes) {
  std::vector<std::string> names;
  std::string error;
  if (!platform::ListNames(base.toStdString(), names, error)) return;
  for (const std::string& n : names) {
    const QByteArray name = QByteArray::fromStdString(n);
    const QByteArray path = base + '/' + name;
    platform::NodeInfo info;
    if (!platform::Inspect(path.toStdString(), false, info, error) || info.type != platform::NodeType::Folder)
      continue;
    if (name.startsWith(kOldCopyPrefix)) {
      notes.append(rsOldCopyFound(path));
      continue;
    }
    if (!name.startsWith(kRestoreWorkPrefix) || settled.contains(path)) continue;
    // A restore running now, in this program or another (the tray program, a command), is its own.
    if (platform::LockedElsewhere((path + '/' + kRunningRestoreLock).toStdString())) continue;
    RestoreJournal journal;
    if (!ReadJournal(path, journal)) {
      // No journal: the swap never began, or it was done. Only a copy of the archive or of an old
      // state that was replaced is in there.
      if (!platform::RemoveTree(path.toStdString(), error))
        notes.append(rsCannotRemove(path, QString::fromLocal8Bit(error.c_str())));
      continue;
    }
    // Every folder of that restore together; the save folder comes first and names the game.
    const QList<InterruptedFolder> restore = FinishInterruptedRestore(journal);
    const QString game = games.value(restore.first().folder, ShownPath(restore.first().folder));
    for (const InterruptedFolder& f : restore) {
      settled.insert(f.work);
      if (f.folder.isEmpty()) {
        if (!f.error.isEmpty()) notes.append(rsCannotRemove(f.work, f.error));
        continue;
      }
      const bool named = f.record.IsSet() && f.folder == restore.first().folder;
      switch (f.outcome) {
        case SwapOutcome::Old:
          notes.append(named ? rsRestoreUndoneFrom(game, f.record.archive, f.folder)
                             : rsRestoreUndone(game, f.folder));
          break;
        case SwapOutcome::New:
          notes.append(named ? rsRestoreFinishedFrom(game, f.record.archive, f.folder)
                             : rsRestoreFinished(game, f.folder));
          // The journal goes only once the game list holds what the restore set.
          if (!f.record.work.isEmpty() && (!store || store(f.folder, f.record)))
            ForgetRestoreRecord(f.record);
          break;
        case SwapOutcome::Stuck:
          notes.append(rsRestoreStuck(game, f.folder, f.work, f.error));
          continue;
      }
      if (!f.error.isEmpty()) notes.append(rsCannotRemove(f.work, f.error));
    }
  }
}

// The folders where a restore of saveFolder may have left its work: beside the real folder (or
// beside where it would be, when it is gone) and inside it.
QList<QByteArray> WorkPlaces(const QString& saveFolder, QByteArray& real) {
  const QByteArray given = QFile::encodeName(ResolvedSaveFolder(saveFolder));
  std::string resolved, error;
  real = platform::ResolvePath(given.toStdString(), resolved, error) ? QByteArray::fromStdString(resolved)
                                                                     : given;
  const qsizetype slash = real.lastIndexOf('/');
  QList<QByteArray> places{slash > 0 ? real.left(slash) : QByteArray("/")};
  if (resolved.empty()) return places;
  places.append(real);
  // Folders reached through links inside the save folder are restored beside themselves.
  try {
    WalkSaveFolder(real, false, [&](SaveEntryKind kind, const QByteArray&, const QByteArray& path) {
      std::string target, why;
      if (kind != SaveEntryKind::LinkedFolder || !platform::ResolvePath(path.toStdString(), target, why))
        return;
      const QByteArray t = QByteArray::fromStdString(target);
      places.append(t.left(std::max<qsizetype>(1, t.lastIndexOf('/'))));
      places.append(t);
    });
  } catch (const EFileError&) {
    // A folder that cannot be listed hides nothing of ours that could be finished from here.
  }
  return places;
}

QStringList CleanUp(const QList<QPair<QString, QString>>& games,  // save folder, game name
                    const StoreRecord& store = {}) {
  QStringList notes;
  GameNames names;
  QList<QByteArray> places;
  for (const auto& [folder, name] : games) {
    if (folder.isEmpty()) continue;
    QByteArray real;
    for (const QByteArray& place : WorkPlaces(folder, real))
      if (!places.contains(place)) places.append(place);
    names.insert(real, name);
  }
  QSet<QByteArray> settled;  // work folders already settled with the restore they belong to
  for (const QByteArray& place : std::as_const(places)) CleanUpBeside(place, names, store, settled, notes);
  return notes;
}

}  // namespace

QStringList CleanUpSaveFolder(const QString& saveFolder, const QString& gameName) {
  return CleanUp({{saveFolder, gameName}});
}

QStringList CleanUpCloudFolder(const QString& cloudFolder) {
  QStringList notes;
  if (cloudFolder.isEmpty()) return notes;
  // Only this computer's temporary archives, and only those no running program of ours holds
  // open: another computer may be writing its own into the shared folder right now.
  const QRegularExpression ours(QStringLiteral("^\\..+\\.%1\\.[0-9a-f]{8}\\.part$")
                                    .arg(QString::fromLatin1(platform::MachineTag().c_str())));
  const QByteArray folder = QFile::encodeName(cloudFolder);
  for (const std::string& n : platform::ListPlainFiles(folder.toStdString())) {
    if (!ours.match(QFile::decodeName(QByteArray::fromStdString(n))).hasMatch()) continue;
    const QByteArray path = folder + '/' + QByteArray::fromStdString(n);
    std::string error;
    const int fd = platform::OpenForReading(path.toStdString(), error);
    if (fd < 0) continue;
    const bool unused = platform::TryLock(fd);
    if (unused && !platform::RemoveFile(path.toStdString(), error))
      notes.append(rsCannotRemove(path, QString::fromLocal8Bit(error.c_str())));
    platform::Close(fd, error);
  }
  return notes;
}

namespace {
// Whether a restore left its work folder beside or inside the save folder: two listings, where the
// whole clean-up walks the folder for its links. Old copies of an earlier version are told at the
// tray program's start; a command need not repeat that. Listed keeps what each folder showed:
// save folders often share their parent.
bool LeftSomething(const QString& saveFolder, QHash<QByteArray, bool>& listed) {
  const QByteArray given = QFile::encodeName(ResolvedSaveFolder(saveFolder));
  std::string resolved, error;
  const QByteArray real = platform::ResolvePath(given.toStdString(), resolved, error)
                              ? QByteArray::fromStdString(resolved)
                              : given;
  const qsizetype slash = real.lastIndexOf('/');
  for (const QByteArray& place : {slash > 0 ? real.left(slash) : QByteArray("/"), real}) {
    auto found = listed.constFind(place);
    if (found == listed.constEnd()) {
      std::vector<std::string> names;
      const bool work = platform::ListNames(place.toStdString(), names, error) &&
                        std::any_of(names.cbegin(), names.cend(),
                                    [](const std::string& n) { return n.starts_with(kRestoreWorkPrefix); });
      found = listed.insert(place, work);
    }
    if (*found) return true;
  }
  return false;
}

// Stores in the game list what a restore finished here was to record.
StoreRecord StoreInGameList(AppState& State) {
  return [&State](const QByteArray& folder, const RestoreRecord& record) {
    for (RGameList& game : State.GameList) {
      if (game.Process != record.process || ResolvedSaveFolder(game.SaveFolder) != QFile::decodeName(folder))
        continue;
      const RGameList before = game;
      game.LastSave = std::max(game.LastSave, record.time);
      // The folder now matches that archive: without its record, the sweep would see the archive
      // as newer than this computer's last one and offer it again.
      if (!record.archive.isEmpty() && QFileInfo(record.archive).fileName() == record.archive) {
        if (const auto provenance = ReadArchiveRecord(State.Config.CloudFolder + u'/' + record.archive))
          RecordLastMatch(game, provenance);
      }
      try {
        SaveGameList(State);
      } catch (const SorvaneError&) {
        game = before;
        return false;
      }
      return true;
    }
    return true;  // the game has gone from the list: nothing is left to record
  };
}
}  // namespace

QStringList SettleInterruptedRestores(AppState& State, const QString& Process, bool Thorough) {
  QList<QPair<QString, QString>> games;
  QHash<QByteArray, bool> listed;
  for (const RGameList& game : std::as_const(State.GameList)) {
    if (!Process.isEmpty() && game.Process != Process) continue;
    if (Thorough || (!game.SaveFolder.isEmpty() && LeftSomething(game.SaveFolder, listed)))
      games.append({game.SaveFolder, game.Name});
  }
  if (games.isEmpty()) return {};
  return CleanUp(games, StoreInGameList(State));
}

QStringList CleanUpInterruptedWork(AppState& State) {
  QStringList notes =
      SettleInterruptedRestores(State, {}, true) + CleanUpCloudFolder(State.Config.CloudFolder);
  // Restores stopped before they could prune leave safety copies beyond the limit, and copies
  // cut short.
  for (const RGameList& game : std::as_const(State.GameList)) PruneSafetySnapshots(game.Process);
  return notes;
}
