#include "engine/cloudsweep.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>

#include "common/archivename.h"
#include "common/constants.h"
#include "common/datetimetext.h"
#include "common/errors.h"
#include "engine/cloudarchive.h"
#include "engine/damagedarchives.h"
#include "engine/gameliststore.h"
#include "engine/lineagesweep.h"
#include "engine/processmonitor.h"
#include "engine/processowners.h"
#include "engine/restore.h"
#include "platform/folderlisting.h"

QStringList ListCloudArchives(const QString& CloudFolder) {
  QStringList names;
  if (CloudFolder.isEmpty()) return names;  // an unset folder, not the current one
  for (const std::string& raw : platform::ListPlainFiles(QFile::encodeName(CloudFolder).toStdString())) {
    // Names starting with "." are hidden, and sync clients keep their partial downloads so.
    if (raw.empty() || raw.front() == '.') continue;
    // File names are UTF-8 here (the program makes it its code page at start).
    const QString name = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    if (MatchesBackupMask(name)) names.append(name);
  }
  return names;
}

void FileCloudArchives(AppState& State, const QStringList& Names) {
  // Archives are matched to the first game with their process name, letter case included; filling
  // from the end leaves the lowest index for each name.
  QHash<QString, qsizetype> firstGame;
  for (qsizetype i = State.GameList.size() - 1; i >= 0; --i) firstGame.insert(State.GameList[i].Process, i);

  QHash<qsizetype, QSet<TDateTime>> known;  // per game touched, for a constant-time duplicate check
  QHash<qsizetype, QSet<QString>> knownCopies;
  for (const QString& name : Names) {
    std::optional<TBackupName> read = ReadBackupFileName(name);
    const std::optional<TSyncCopyName> copy = read ? std::nullopt : ReadSyncCopyName(name);
    if (copy) read = copy->Backup;
    if (!read) continue;
    const auto game = firstGame.constFind(read->NamePart);
    if (game == firstGame.constEnd()) continue;
    RGameList& g = State.GameList[*game];
    auto seen = known.find(*game);
    if (seen == known.end()) seen = known.insert(*game, QSet<TDateTime>(g.Backups.cbegin(), g.Backups.cend()));
    TDateTime time = read->DateTime;
    if (copy) {
      // A sync client's copy shares its minute with the archive it copies: it is filed a few
      // milliseconds later (never shown), once per name.
      auto copies = knownCopies.find(*game);
      if (copies == knownCopies.end()) {
        QSet<QString> names;
        for (auto it = g.BackupFiles.cbegin(); it != g.BackupFiles.cend(); ++it)
          if (!ReadBackupFileName(it.value())) names.insert(it.value());
        copies = knownCopies.insert(*game, names);
      }
      if (copies->contains(name)) continue;
      TDateTimeParts p = DecodeDateTime(time);
      for (p.MSec = 1; p.MSec < 1000 && seen->contains(EncodeDateTime(p)); ++p.MSec) {
      }
      if (p.MSec >= 1000) continue;
      time = EncodeDateTime(p);
      copies->insert(name);
    }
    if (seen->contains(time)) continue;
    seen->insert(time);
    g.Backups.append(time);
    g.BackupFiles.insert(time, name);
  }
}

qint32 NewestBackup(const QList<TDateTime>& Backups, TDateTime NotAfter) {
  qint32 newest = -1;
  for (qint32 i = 0; i < Backups.size(); ++i)
    if (Backups[i] <= NotAfter && (newest < 0 || Backups[i] > Backups[newest])) newest = i;
  return newest;
}

qint32 NewestWholeBackup(AppState& State, const RGameList& Game, TDateTime NotAfter) {
  QList<qint32> order;
  for (qint32 i = 0; i < Game.Backups.size(); ++i)
    if (Game.Backups[i] <= NotAfter && Game.Backups[i] > Game.LastSave) order.append(i);
  std::sort(order.begin(), order.end(), [&](qint32 a, qint32 b) { return Game.Backups[a] > Game.Backups[b]; });
  for (const qint32 i : std::as_const(order))
    if (!IsDamagedArchive(State, GameArchiveName(Game, Game.Backups[i]))) return i;
  return -1;
}

QString rsArchiveInTheFuture() {
  return QCoreApplication::translate(
      "unitmain",
      "La copia de seguridad \"%1\" de la carpeta de la nube tiene una fecha "
      "(%2) posterior en más de un día a la de este ordenador, así que no se "
      "ofrecerá restaurarla. Comprueba la fecha y la hora de tus ordenadores.");
}

namespace {
// Reports each archive of the game stamped after Limit, once per run; with UnrecordedOnly, only
// those without a record (a record, not the stamp, says how new the others are). The texts are
// made before the first message: its event loop may let the game list change.
void ReportFutureArchives(AppState& State, UserPrompts& Prompts, const RGameList& Game, TDateTime Limit,
                          bool UnrecordedOnly = false) {
  QStringList texts;
  for (const TDateTime time : Game.Backups) {
    if (time <= Limit) continue;
    const QString name = GameArchiveName(Game, time);
    if (State.ReportedFutureArchives.contains(name)) continue;
    if (UnrecordedOnly && State.Records.Record(State.Config.CloudFolder, name)) continue;
    State.ReportedFutureArchives.insert(name);
    texts << rsArchiveInTheFuture().arg(name, DateTimeText(time));
  }
  for (const QString& text : texts) Prompts.ShowMessage(ProgramName, text, TMsgKind::Warning);
}
}  // namespace

namespace {
QList<QPair<QString, qsizetype>> FiledState(const TGameList& Games) {
  QList<QPair<QString, qsizetype>> filed;
  filed.reserve(Games.size());
  for (const RGameList& g : Games) filed.append({g.Process, g.Backups.size()});
  return filed;
}

// Reads and files the cloud folder's names, unless the folder is as it was at the last sweep.
// A folder's time changes with every name added, removed or renamed in it, but only to the file
// system's granularity (up to two seconds): a listing taken within that of the last change could
// miss a name that leaves the time as it was, so it is read again until the change is older.
void FileCloudFolder(AppState& State, const QString& FolderStamp) {
  constexpr qint64 kSettleSeconds = 3;
  AppState::RCloudListing& last = State.CloudListing;
  const bool same = last.Trusted && !FolderStamp.isEmpty() && last.Stamp == FolderStamp &&
                    last.Folder == State.Config.CloudFolder;
  if (!same) {
    last.Folder = State.Config.CloudFolder;
    last.Stamp = FolderStamp;
    // The real clock, as the file system's: the engine's clock may be set apart in tests.
    last.Trusted = !FolderStamp.isEmpty() &&
                   QDateTime::currentSecsSinceEpoch() - FolderStamp.section(u'.', 0, 0).toLongLong() >= kSettleSeconds;
    last.Names = ListCloudArchives(State.Config.CloudFolder);
    State.Records.KeepOnly(QSet<QString>(last.Names.cbegin(), last.Names.cend()));
  } else if (last.Filed == FiledState(State.GameList)) {
    return;
  }
  FileCloudArchives(State, last.Names);
  last.Filed = FiledState(State.GameList);
}
}  // namespace

void CheckCloudFolder(AppState& State, UserPrompts& Prompts) {
  if (State.Sweeping || State.Working) return;
  State.Sweeping = true;
  const auto done = qScopeGuard([&] { State.Sweeping = false; });

  // Judged on the list as the file holds it: the command line may have backed up meanwhile.
  RefreshGameList(State);
  ReportSharedProcesses(State, Prompts);
  // Taken before the names are read: a change while they are read shows at the next sweep.
  const QString folderStamp = CloudFolderStamp(State.Config.CloudFolder);
  FileCloudFolder(State, folderStamp);
  const TDateTime limit = Now() + MaxArchiveAhead;
  // The list is looked at afresh for each game: a backup may run while a question waits.
  QList<bool> shared = GamesSharingEarlierProcess(State.GameList);
  for (qsizetype i = 0; i < State.GameList.size(); ++i) {
    if (shared.size() != State.GameList.size()) shared = GamesSharingEarlierProcess(State.GameList);
    if (shared[i]) continue;
    // Each game is judged on the list as it is now: a question waited, or the command line wrote.
    if (!State.GameList[i].Backups.isEmpty() && RefreshGameList(State)) {
      if (i >= State.GameList.size()) break;
      shared = GamesSharingEarlierProcess(State.GameList);
      if (shared[i] || State.GameList[i].Backups.isEmpty()) continue;
    }
    // Archives with records are judged by lineage (and those without, against the newest recorded
    // one's time); in a game without records, by their stamps as before.
    const bool byLineage = SweepGameByLineage(State, Prompts, qint32(i), folderStamp);
    if (i >= State.GameList.size()) break;
    ReportFutureArchives(State, Prompts, State.GameList[i], limit, byLineage);
    if (byLineage) continue;
    if (i >= State.GameList.size()) break;
    const RGameList& game = State.GameList[i];
    const qint32 newest = NewestWholeBackup(State, game, limit);
    if (newest < 0) continue;
    if (State.DeclinedArchives.contains(GameArchiveName(game, game.Backups[newest]))) continue;
    // Swapping the folder under a running game would lose what it writes next.
    if (IsProcessRunning(RunningProcessSet(), game.Process)) continue;
    // An archive that cannot be restored must not keep the games after it from being offered,
    // nor come back with the same error at every sweep: it is passed over for the run.
    const QString name = GameArchiveName(game, game.Backups[newest]);
    try {
      RestoreGame(State, Prompts, qint32(i), newest);
    } catch (const SorvaneError& e) {
      State.DeclinedArchives.insert(name);
      Prompts.ShowError(ProgramName, e.Text());
    }
  }
  ReportDamagedArchives(State, Prompts);
}
