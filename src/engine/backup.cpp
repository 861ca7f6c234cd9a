#include "engine/backup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <stdexcept>

#include "common/datetimetext.h"
#include "common/errors.h"
#include "engine/cloudarchive.h"
#include "engine/gameliststore.h"
#include "engine/longjob.h"
#include "engine/retention.h"
#include "engine/safetysnapshots.h"
#include "engine/savefiles.h"
#include "engine/zip/zipwriter.h"

QString rsSaveFolderMissing() {
  return QCoreApplication::translate("unitmain",
                                     "No se ha hecho la copia de seguridad de \"%1\": la carpeta de partidas "
                                     "guardadas no existe (%2).");
}

TDateTime BackupStamp(TDateTime Time, TDateTime LastSave) {
  const TDateTime minute = StripSeconds(Time);
  if (minute > LastSave) return minute;
  // Calendar arithmetic on the wall-clock fields, free of any time zone's gaps.
  const TDateTimeParts p = DecodeDateTime(StripSeconds(LastSave));
  const QDateTime next =
      QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute), QTimeZone::utc()).addSecs(60);
  return EncodeDateTime({next.date().year(), next.date().month(), next.date().day(), next.time().hour(),
                         next.time().minute(), 0, 0});
}

namespace {
// The backup itself; returns the archive's time.
TDateTime PackGame(AppState& State, qint32 GameIndex);
}  // namespace

void BackupGame(AppState& State, qint32 GameIndex) {
  if (GameIndex < 0 || GameIndex >= State.GameList.size())
    throw std::out_of_range("BackupGame: no such game");
  RJobEnd end{sBackingUp, State.GameList[GameIndex].Name};
  try {
    end.Time = PackGame(State, GameIndex);
  } catch (const std::exception& e) {
    end.Failed = true;
    end.Error = QString::fromUtf8(e.what());
    if (State.JobEnded) State.JobEnded(end);
    throw;
  }
  if (State.JobEnded) State.JobEnded(end);
}

namespace {
TDateTime PackGame(AppState& State, qint32 GameIndex) {
  RGameList& game = State.GameList[GameIndex];
  game.Running = false;
  // An unset save folder is a missing one, never the current folder that an empty path would name.
  if (game.SaveFolder.isEmpty() || !QFileInfo(game.SaveFolder).isDir())
    throw EFileError(rsSaveFolderMissing().arg(game.Name, game.SaveFolder));

  const TDateTime time = BackupStamp(Now(), game.LastSave);
  const QString archive = CloudArchivePath(State.Config, game.Process, time);
  const RGameList packed = game;
  RunLongJob(State, sBackingUp, [&archive, folder = packed.SaveFolder](const ZipProgress& progress) {
    ZipWriteOptions options;
    options.progress = progress;
    WriteArchive(archive, ListSaveFiles(folder), options);
  });

  // Events went on while the archive was written: the game is looked up again.
  const qint32 i = GameAfterJob(State, GameIndex, packed);
  if (i < 0) return time;
  State.GameList[i].LastSave = std::max(State.GameList[i].LastSave, time);
  SaveGameList(State);
  SetHoldsUndoneRestore(packed.Process, false);  // what an undo put back is in the cloud now
  PruneGameArchives(State, i);
  return time;
}
}  // namespace
