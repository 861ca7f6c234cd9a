#include "engine/cloudsweep.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include "common/archivename.h"
#include "common/constants.h"
#include "common/datetimetext.h"
#include "common/errors.h"
#include "engine/cloudarchive.h"
#include "engine/processmonitor.h"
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
  for (const QString& name : Names) {
    const std::optional<TBackupName> read = ReadBackupFileName(name);
    if (!read) continue;
    const auto game = firstGame.constFind(read->NamePart);
    if (game == firstGame.constEnd()) continue;
    QList<TDateTime>& backups = State.GameList[*game].Backups;
    auto seen = known.find(*game);
    if (seen == known.end()) seen = known.insert(*game, QSet<TDateTime>(backups.cbegin(), backups.cend()));
    if (seen->contains(read->DateTime)) continue;
    seen->insert(read->DateTime);
    backups.append(read->DateTime);
    State.GameList[*game].BackupFiles.insert(read->DateTime, name);
  }
}

qint32 NewestBackup(const QList<TDateTime>& Backups, TDateTime NotAfter) {
  qint32 newest = -1;
  for (qint32 i = 0; i < Backups.size(); ++i)
    if (Backups[i] <= NotAfter && (newest < 0 || Backups[i] > Backups[newest])) newest = i;
  return newest;
}

QString rsArchiveInTheFuture() {
  return QCoreApplication::translate(
      "unitmain",
      "La copia de seguridad \"%1\" de la carpeta de la nube tiene una fecha "
      "(%2) posterior en más de un día a la de este ordenador, así que no se "
      "ofrecerá restaurarla. Comprueba la fecha y la hora de tus ordenadores.");
}

namespace {
// Reports each archive of the game stamped after Limit, once per run. The texts are made before
// the first message: its event loop may let the game list change.
void ReportFutureArchives(AppState& State, UserPrompts& Prompts, const RGameList& Game, TDateTime Limit) {
  QStringList texts;
  for (const TDateTime time : Game.Backups) {
    if (time <= Limit) continue;
    const QString name = GameArchiveName(Game, time);
    if (State.ReportedFutureArchives.contains(name)) continue;
    State.ReportedFutureArchives.insert(name);
    texts << rsArchiveInTheFuture().arg(name, DateTimeToStr(time));
  }
  for (const QString& text : texts) Prompts.ShowMessage(ProgramName, text, TMsgKind::Warning);
}
}  // namespace

void CheckCloudFolder(AppState& State, UserPrompts& Prompts) {
  if (State.Sweeping || State.Working) return;
  State.Sweeping = true;
  const auto done = qScopeGuard([&] { State.Sweeping = false; });

  FileCloudArchives(State, ListCloudArchives(State.Config.CloudFolder));
  const TDateTime limit = Now() + MaxArchiveAhead;
  // The list is looked at afresh for each game: a backup may run while a question waits.
  for (qsizetype i = 0; i < State.GameList.size(); ++i) {
    ReportFutureArchives(State, Prompts, State.GameList[i], limit);
    if (i >= State.GameList.size()) break;
    const RGameList& game = State.GameList[i];
    const qint32 newest = NewestBackup(game.Backups, limit);
    if (newest < 0 || game.Backups[newest] <= game.LastSave) continue;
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
}
