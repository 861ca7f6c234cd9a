#include "engine/backup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <stdexcept>

#include "common/archivename.h"
#include "common/datetimetext.h"
#include "common/errors.h"
#include "engine/archiverecord.h"
#include "engine/cloudarchive.h"
#include "engine/gameliststore.h"
#include "engine/interruptedwork.h"
#include "engine/lineage.h"
#include "engine/longjob.h"
#include "engine/matchedarchive.h"
#include "engine/retention.h"
#include "engine/safetysnapshots.h"
#include "engine/savefiles.h"
#include "engine/savefolderrules.h"
#include "engine/snapshotmatch.h"
#include "engine/zip/zipwriter.h"

QString rsLinksLeftOut() {
  return QCoreApplication::translate("unitmain",
                                     "La copia de seguridad de \"%1\" no incluye %2: son enlaces a carpetas "
                                     "que no pueden ser de partidas guardadas (como tu carpeta personal o la "
                                     "carpeta de la nube). Lo que contienen no viaja con las partidas y una "
                                     "restauración no lo cambia.");
}

namespace {
QString rsSystemLinksLeftOut() {
  return QCoreApplication::translate(
      "unitmain",
      "La copia de seguridad de \"%1\" no incluye %2: son enlaces a archivos del "
      "sistema (como /proc, /sys o /dev), que no son partidas guardadas. No se "
      "siguen, y una restauración no los cambia.");
}

QString rsMountsLeftOut() {
  return QCoreApplication::translate("unitmain",
                                     "La copia de seguridad de \"%1\" no incluye %2: son otros sistemas de "
                                     "archivos montados dentro de la carpeta de partidas guardadas. Lo que "
                                     "contienen no se copia ni se restaura, y una restauración los deja como "
                                     "están.");
}
}  // namespace

QString rsSaveFolderMissing() {
  return QCoreApplication::translate("unitmain",
                                     "No se ha hecho la copia de seguridad de \"%1\": la carpeta de partidas "
                                     "guardadas no existe (%2).");
}

TDateTime NextMinute(TDateTime Time) {
  // Calendar arithmetic on the wall-clock fields, free of any time zone's gaps.
  const TDateTimeParts p = DecodeDateTime(StripSeconds(Time));
  const QDateTime next =
      QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute), QTimeZone::utc()).addSecs(60);
  return EncodeDateTime({next.date().year(), next.date().month(), next.date().day(), next.time().hour(),
                         next.time().minute(), 0, 0});
}

TDateTime BackupStamp(TDateTime Time, TDateTime LastSave) {
  (void)LastSave;  // clocks only name files: which save is newer is read from the records
  return StripSeconds(Time);
}

bool BackupWouldChangeNothing(AppState& State, qint32 GameIndex) {
  if (GameIndex < 0 || GameIndex >= State.GameList.size()) return false;
  const RGameList& game = State.GameList[GameIndex];
  if (game.LastDigest.isEmpty() || !QFileInfo(game.SaveFolder).isDir() ||
      MatchedArchiveInCloud(State, game).isEmpty())
    return false;
  const LinkRules links(State.Config.CloudFolder, State.GameList, GameIndex);
  return SaveFolderDigest(game.SaveFolder, links) == std::optional<QString>(game.LastDigest);
}

namespace {
// The backup itself; sets the archive's time and what to tell of it.
void PackGame(AppState& State, qint32 GameIndex, const QString& YieldedTo, RJobEnd& End);
}  // namespace

void BackupGame(AppState& State, qint32 GameIndex, const QString& YieldedTo) {
  if (GameIndex < 0 || GameIndex >= State.GameList.size())
    throw std::out_of_range("BackupGame: no such game");
  // The archive descends from the folder's match as the list holds it now: the other program may
  // have backed up or restored since this one read it.
  const QString id = State.GameList[GameIndex].Id;
  if (RefreshGameList(State) && !id.isEmpty()) {
    GameIndex = GameIndexById(State.GameList, id);
    if (GameIndex < 0) return;  // removed meanwhile
  }
  // A restore of this game that another program left half done (killed, or the computer went
  // off) is finished or undone first: a mix of old and new files is never packed as the newest save.
  const QStringList settled = SettleInterruptedRestores(State, State.GameList[GameIndex].Process);
  if (!settled.isEmpty() && !id.isEmpty()) {
    GameIndex = GameIndexById(State.GameList, id);
    if (GameIndex < 0) return;
  }
  RJobEnd end{sBackingUp, State.GameList[GameIndex].Name};
  try {
    PackGame(State, GameIndex, YieldedTo, end);
    if (!settled.isEmpty()) end.Note = (settled + QStringList{end.Note}).join(u'\n').trimmed();
  } catch (const std::exception& e) {
    end.Failed = true;
    end.Error = QString::fromUtf8(e.what());
    if (State.JobEnded) State.JobEnded(end);
    throw;
  }
  if (State.JobEnded) State.JobEnded(end);
}

namespace {
// What was left out that this run has not told of yet, one sentence for each kind; marks it told.
QString LeftOutNote(AppState& State, const RGameList& Game, const LeftOutEntries& LeftOut) {
  QStringList sentences;
  const auto tell = [&](const QStringList& names, const QString& kind, const QString& text) {
    QStringList untold;
    for (const QString& name : names) {
      const QString key = Game.Process + u'|' + kind + name;
      if (State.ReportedLeftOutLinks.contains(key)) continue;
      State.ReportedLeftOutLinks.insert(key);
      untold << u'"' + name + u'"';
    }
    if (!untold.isEmpty()) sentences << text.arg(Game.Name, untold.join(QStringLiteral(", ")));
  };
  tell(LeftOut.refusedLinks, QString(), rsLinksLeftOut());
  tell(LeftOut.systemLinks, QStringLiteral("system|"), rsSystemLinksLeftOut());
  tell(LeftOut.mountPoints, QStringLiteral("mount|"), rsMountsLeftOut());
  return sentences.join(u'\n');
}

void PackGame(AppState& State, qint32 GameIndex, const QString& YieldedTo, RJobEnd& End) {
  RGameList& game = State.GameList[GameIndex];
  game.Running = false;
  // An unset save folder is a missing one, never the current folder that an empty path would name.
  if (game.SaveFolder.isEmpty() || !QFileInfo(game.SaveFolder).isDir())
    throw EFileError(rsSaveFolderMissing().arg(game.Name, game.SaveFolder));
  CheckSaveFolderOrRaise(State.Config.CloudFolder, State.GameList, GameIndex);
  // A folder that still holds its last match needs no second archive of it, as long as that
  // archive is there to be restored; a set-aside backup is always made (its record says so).
  const QString matched = YieldedTo.isEmpty() ? MatchedArchiveInCloud(State, game) : QString();
  bool unchanged = false;

  TDateTime time = BackupStamp(Now(), game.LastSave);
  const QString archive = CloudArchivePath(State.Config, game.Process, time);
  const RGameList packed = game;
  const RConfig config = State.Config;
  const LinkRules links(config.CloudFolder, State.GameList, GameIndex);
  LeftOutEntries leftOut;
  RArchiveRecord record = NewRecordFor(State, game);
  record.YieldedTo = YieldedTo;
  RunLongJob(State, sBackingUp, [&](const ZipProgress& progress) {
    ZipWriteOptions options;
    options.progress = progress;
    options.comment = [&record](const QList<ZipWrittenEntry>& entries) {
      record.Digest = ContentDigest(entries);
      return FormatArchiveRecord(record);
    };
    // Another computer's archive (or one of ours) may hold the name: it is never replaced, the
    // archive takes the next free minute instead.
    int tries = 0;
    options.nextFreeName = [&](const QString&) {
      if (++tries > kMaxStampTries) return QString();
      time = NextMinute(time);
      return CloudArchivePath(config, packed.Process, time);
    };
    const QList<ZipSource> files = ListSaveFiles(ResolvedSaveFolder(packed.SaveFolder), links, &leftOut);
    if (!matched.isEmpty() && SourcesDigest(files) == std::optional<QString>(packed.LastDigest)) {
      unchanged = true;
      return;
    }
    WriteArchive(archive, files, options);
  });

  End.Note = LeftOutNote(State, packed, leftOut);
  if (unchanged) {
    End.Unchanged = true;
    End.Time = ReadBackupFileName(matched)->DateTime;
    // Nothing changes in the list: LastSave is the time of a backup made or restored.
    if (GameAfterJob(State, GameIndex, packed) >= 0) SetHoldsUndoneRestore(packed.Process, false);
    return;
  }
  End.Time = time;
  // Events went on while the archive was written: the game is looked up again.
  const qint32 i = GameAfterJob(State, GameIndex, packed);
  if (i < 0) return;
  // LastSave never moves back: archives without a record are still judged against it.
  State.GameList[i].LastSave = std::max(State.GameList[i].LastSave, time);
  RecordLastMatch(State.GameList[i], record);
  const QString id = State.GameList[i].Id;
  SaveGameList(State);
  SetHoldsUndoneRestore(packed.Process, false);  // what an undo put back is in the cloud now
  // The save took in the other program's changes: the game may have moved.
  const qint32 saved = id.isEmpty() ? i : GameIndexById(State.GameList, id);
  if (saved >= 0 && saved < State.GameList.size()) PruneGameArchives(State, saved);
}
}  // namespace
