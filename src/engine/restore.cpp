#include "engine/restore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "common/datetimetext.h"
#include "common/errors.h"
#include "engine/archiverecord.h"
#include "engine/cloudarchive.h"
#include "engine/damagedarchives.h"
#include "engine/droppedentries.h"
#include "engine/lineage.h"
#include "engine/foldercontents.h"
#include "engine/gameliststore.h"
#include "engine/longjob.h"
#include "engine/processmonitor.h"
#include "engine/recordtimes.h"
#include "engine/safetysnapshots.h"
#include "engine/savefiles.h"
#include "engine/savefolderrules.h"
#include "engine/teststeps.h"
#include "engine/unsyncedchanges.h"
#include "engine/zip/zipreader.h"

QString rsRestoreCaption() { return QCoreApplication::translate("unitmain", "Restaurar copia de seguridad"); }

QString rsRestoreQuestion() {
  // The line break is the platform's own ("\n"); the message box starts the question on a new line.
  return QCoreApplication::translate("unitmain",
                                     "El juego \"%game%\" dispone en la carpeta de la nube de una copia de seguridad "
                                     "más reciente (%dateCF%) que la última que se hizo en este ordenador "
                                     "(%dateCFG%).\n¿Quieres restaurar la copia más reciente?");
}

QString rsRestoreEmptyArchive() {
  return QCoreApplication::translate("unitmain",
                                     "Atención: esa copia está vacía. Restaurarla borrará todas las partidas "
                                     "guardadas de la carpeta de este ordenador.");
}

QString RestoreQuestionText(const QString& GameName, TDateTime ArchiveTime, TDateTime LastSave) {
  QString text = rsRestoreQuestion();
  text.replace(QStringLiteral("%game%"), GameName, Qt::CaseInsensitive);
  text.replace(QStringLiteral("%dateCF%"), DateTimeText(ArchiveTime), Qt::CaseInsensitive);
  text.replace(QStringLiteral("%dateCFG%"), DateTimeTextNever(LastSave), Qt::CaseInsensitive);
  return text;
}

namespace {
const RGameList& gameAt(const AppState& State, qint32 GameIndex, qint32 BackupIndex) {
  if (GameIndex < 0 || GameIndex >= State.GameList.size()) throw std::out_of_range("restore: no such game");
  const RGameList& game = State.GameList[GameIndex];
  if (BackupIndex < 0 || BackupIndex >= game.Backups.size())
    throw std::out_of_range("restore: no such archive");
  return game;
}

// Whether restoring the archive would leave a save folder that holds files empty. An archive whose
// central directory cannot be read, or that holds entries a restore would have to leave out, is
// refused before the question (EFileError): a "yes" would only end in that error.
bool WouldEmptyTheFolder(AppState& State, const QString& Archive, const QString& SaveFolder, const LinkRules& Links) {
  QList<ZipEntry> entries;
  try {
    entries = ListArchive(Archive);
  } catch (const SorvaneError& e) {
    const QString name = QFileInfo(Archive).fileName();
    State.DamagedArchives.insert(name);
    State.ReportedDamagedArchives.insert(name);  // this error tells it
    throw EFileError(DamagedArchivesText({name}) + u' ' + e.Text());
  }
  RefuseDroppedEntries(Archive, entries, SaveFolder);
  try {
    return entries.isEmpty() && !ListSaveFiles(ResolvedSaveFolder(SaveFolder), Links).isEmpty();
  } catch (const SorvaneError&) {
    return false;
  }
}
}  // namespace

void RestoreGame(AppState& State, UserPrompts& Prompts, qint32 GameIndex, qint32 BackupIndex) {
  const RGameList asked = gameAt(State, GameIndex, BackupIndex);
  const TDateTime archive = asked.Backups[BackupIndex];
  // A folder no restore may replace is not even asked about.
  const QString refused =
      SaveFolderRefusal(asked.SaveFolder, State.Config.CloudFolder, State.GameList, GameIndex);
  if (!refused.isEmpty())
    throw EFileError(rsRestoreFailed().arg(asked.Name, GameArchiveName(asked, archive), refused));
  // The records' times: a later save may have taken an older free minute for its name.
  QString question =
      RestoreQuestionText(asked.Name, ShownArchiveTime(State, asked, archive), ShownSaveTime(State, asked));
  // Progress that only this computer holds: the question says so and "No" becomes the default.
  const LinkRules links(State.Config.CloudFolder, State.GameList, GameIndex);
  const std::optional<TDateTime> unsynced = NewestUnsyncedChange(asked, links);
  if (unsynced) question += u'\n' + UnsyncedChangesText(asked.Name, *unsynced);
  bool empties = false;
  try {
    empties = WouldEmptyTheFolder(State, GameArchivePath(State.Config, asked, archive), asked.SaveFolder, links);
  } catch (const EFileError& e) {
    throw EFileError(rsRestoreFailed().arg(asked.Name, GameArchiveName(asked, archive), e.Text()));
  }
  if (empties) question += u'\n' + rsRestoreEmptyArchive();
  const bool yes = unsynced ? Prompts.AskYesNoDefaultNo(rsRestoreCaption(), question)
                            : Prompts.AskYesNo(rsRestoreCaption(), question);
  if (!yes) {
    State.DeclinedArchives.insert(GameArchiveName(asked, archive));
    return;
  }

  // The answer fits only the folder as it was asked about: the other program may have backed up
  // or restored it while the question waited.
  RefreshGameList(State);
  const qint32 i = asked.Id.isEmpty() ? GameIndex : GameIndexById(State.GameList, asked.Id);
  if (i < 0 || i >= State.GameList.size()) return;
  const RGameList& now = State.GameList[i];
  const qint32 backup = qint32(now.Backups.indexOf(archive));
  if (now.Process != asked.Process || now.SaveFolder != asked.SaveFolder || now.LastSave != asked.LastSave ||
      now.LastArchiveId != asked.LastArchiveId || backup < 0)
    return;
  // Started while the question waited: asked again once it has ended.
  if (IsProcessRunning(RunningProcessSet(), now.Process)) return;
  DoRestoreGame(State, i, backup);
}

QString rsRestoreFailed() {
  return QCoreApplication::translate("unitmain",
                                     "No se ha restaurado la copia de seguridad \"%2\" del juego \"%1\". %3");
}

namespace {
// The restore itself; returns what it left behind (a made restore).
QStringList ReplaceFromArchive(AppState& State, qint32 GameIndex, qint32 BackupIndex);
}  // namespace

void DoRestoreGame(AppState& State, qint32 GameIndex, qint32 BackupIndex) {
  RJobEnd end{sRestoring};
  if (GameIndex >= 0 && GameIndex < State.GameList.size()) {
    end.Game = State.GameList[GameIndex].Name;
    end.Time = State.GameList[GameIndex].Backups.value(BackupIndex);
  }
  QStringList warnings;
  try {
    warnings = ReplaceFromArchive(State, GameIndex, BackupIndex);
  } catch (const std::exception& e) {
    end.Failed = true;
    end.Error = QString::fromUtf8(e.what());
    if (State.JobEnded) State.JobEnded(end);
    throw;
  }
  if (State.JobEnded) State.JobEnded(end);
  // The restore is made and recorded; what it left behind is still worth an error box.
  if (!warnings.isEmpty()) throw EFileError(warnings.join(u'\n'));
}

namespace {
QStringList ReplaceFromArchive(AppState& State, qint32 GameIndex, qint32 BackupIndex) {
  const RGameList game = gameAt(State, GameIndex, BackupIndex);
  const TDateTime time = game.Backups[BackupIndex];
  const std::optional<RArchiveRecord> provenance = ReadArchiveRecord(GameArchivePath(State.Config, game, time));
  QStringList warnings;
  // Kept in the restore's journal until the game list holds it: a restore stopped after the swap
  // is finished at the next start with its LastSave.
  RestoreRecord record{game.Process, GameArchiveName(game, time), time, {}};
  try {
    CheckSaveFolderOrRaise(State.Config.CloudFolder, State.GameList, GameIndex);
    const QString archive = GameArchivePath(State.Config, game, time);
    const LinkRules links(State.Config.CloudFolder, State.GameList, GameIndex);
    RunLongJob(State, sRestoring, [&](const ZipProgress& progress) {
      warnings = ReplaceSaveFolderSafely(game, links, archive, progress, &record);
    });
  } catch (const EFileError& e) {
    // Whoever shows it (the sweep, the manage-games dialog) names no game or archive of its own.
    throw EFileError(rsRestoreFailed().arg(game.Name, GameArchiveName(game, time), e.Text()));
  }
  // Events went on while the folder was swapped: the game is looked up again.
  const qint32 i = GameAfterJob(State, GameIndex, game);
  if (i >= 0) {
    RGameList& restored = State.GameList[i];
    restored.LastSave = std::max(restored.LastSave, time);
    RecordLastMatch(restored, provenance);
    ReachedStep("restore-done");
    SaveGameList(State);
  }
  ForgetRestoreRecord(record);
  return warnings;
}
}  // namespace
