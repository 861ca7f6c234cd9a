#include "engine/safetysnapshots.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>

#include "common/constants.h"
#include "common/errors.h"
#include "engine/foldercontents.h"
#include "engine/interruptedwork.h"
#include "engine/savefiles.h"
#include "engine/snapshotmatch.h"
#include "engine/zip/zipformat.h"
#include "engine/zip/zipwriter.h"
#include "platform/userfolders.h"

namespace {
const QString kTimeFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");
const QString kExtension = QStringLiteral(".zip");

// The time a copy's file name holds, or -1 for a name that is not a copy's.
qint64 NameTime(const QString& fileName) {
  if (!fileName.endsWith(kExtension) || fileName.size() != kTimeFormat.size() + kExtension.size()) return -1;
  const QDateTime t = QDateTime::fromString(fileName.chopped(kExtension.size()), kTimeFormat);
  if (!t.isValid()) return -1;
  return QDateTime(t.date(), t.time(), QTimeZone::utc()).toMSecsSinceEpoch();
}

QList<TSafetySnapshot> ListIn(const QString& folder) {
  QList<TSafetySnapshot> out;
  const QStringList names = QDir(folder).entryList({"*" + kExtension}, QDir::Files, QDir::Name);
  for (const QString& name : names) {
    const qint64 utc = NameTime(name);
    if (utc < 0) continue;
    out.append({folder + u'/' + name, FromQDateTime(QDateTime::fromMSecsSinceEpoch(utc).toLocalTime()), utc});
  }
  return out;  // the names sort as their times
}

// Just after the newest copy of any game, or now when that is later.
qint64 NextCopyTime() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const std::optional<TSafetySnapshot> newest = NewestSafetySnapshot();
  return newest ? std::max(now, newest->Utc + 1) : now;
}

}  // namespace

void PruneSafetySnapshots(const QString& Process) {
  if (Process.isEmpty() || SafetySnapshotsFolder().isEmpty()) return;
  const QList<TSafetySnapshot> copies = ListSafetySnapshots(Process);
  for (qsizetype i = 0; i + SafetySnapshotsPerGame < copies.size(); ++i) QFile::remove(copies[i].Path);
  // Copies cut short by a crash, by the cloud folder's own rule: this computer's, no longer written.
  CleanUpCloudFolder(SafetySnapshotFolderOf(Process));
}

QString SafetySnapshotsFolder() {
  const QString state = QString::fromStdString(platform::StateHomeFolder());
  if (state.isEmpty()) return QString();
  return state + u'/' + ProgramName + QStringLiteral("/snapshots");
}

QString SafetySnapshotFolderOf(const QString& Process) {
  QByteArray name = QUrl::toPercentEncoding(Process, QByteArray(), ".");
  // File names end at 255 bytes; a process name that long is kept apart by its digest.
  if (name.size() > 200)
    name = "~" + QCryptographicHash::hash(Process.toUtf8(), QCryptographicHash::Sha256).toHex();
  return SafetySnapshotsFolder() + u'/' + QString::fromLatin1(name);
}

std::optional<TSafetySnapshot> NewestSafetySnapshot() {
  const QString folder = SafetySnapshotsFolder();
  if (folder.isEmpty()) return std::nullopt;
  const QDir root(folder);
  std::optional<TSafetySnapshot> newest;
  for (const QString& game : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QList<TSafetySnapshot> copies = ListIn(root.filePath(game));
    if (!copies.isEmpty() && (!newest || copies.last().Utc > newest->Utc)) newest = copies.last();
  }
  return newest;
}

QList<TSafetySnapshot> ListSafetySnapshots(const QString& Process) {
  if (Process.isEmpty() || SafetySnapshotsFolder().isEmpty()) return {};
  return ListIn(SafetySnapshotFolderOf(Process));
}

QString rsSafetySnapshotFailed() {
  return QCoreApplication::translate(
      "unitmain",
      "No se ha restaurado \"%1\": antes de sustituir las partidas guardadas hay que guardar una copia "
      "local de ellas, y no se ha podido (%2). Las partidas guardadas no han cambiado.");
}

QString TakeSafetySnapshot(const RGameList& Game, const LinkRules& Links) {
  try {
    if (Game.Process.isEmpty() || SafetySnapshotsFolder().isEmpty())
      throw EFileError(QCoreApplication::translate("unitmain", "no hay carpeta para las copias locales"));
    // A copy in the cloud folder would go to every computer, and the cloud sweep would treat it as its own.
    if (const QString why = SafetySnapshotsInCloudRefusal(Links.CloudFolder()); !why.isEmpty())
      throw EFileError(why);
    const QString folder = SafetySnapshotFolderOf(Game.Process);
    if (!QDir().mkpath(folder)) throw EFileError(zipformat::rsCannotMakeFolder() + ": " + folder);
    const QString name =
        QDateTime::fromMSecsSinceEpoch(NextCopyTime(), QTimeZone::utc()).toString(kTimeFormat) + kExtension;
    const QString path = folder + u'/' + name;
    // The folder's match goes with its saves: an undo puts both back.
    ZipWriteOptions options;
    const QByteArray match = FormatFolderMatch(FolderMatchOf(Game));
    options.comment = [&match](const QList<ZipWrittenEntry>&) { return match; };
    WriteArchive(path, ListSaveFiles(ResolvedSaveFolder(Game.SaveFolder), Links), options);
    return path;
  } catch (const SorvaneError& e) {
    throw EFileError(rsSafetySnapshotFailed().arg(Game.Name, QString::fromUtf8(e.what())));
  }
}

namespace {
QString UndoneMark(const QString& Process) {
  return SafetySnapshotFolderOf(Process) + QStringLiteral("/.undone");
}
}  // namespace

bool HoldsUndoneRestore(const QString& Process) {
  return !Process.isEmpty() && !SafetySnapshotsFolder().isEmpty() && QFile::exists(UndoneMark(Process));
}

void SetHoldsUndoneRestore(const QString& Process, bool holds) {
  if (Process.isEmpty() || SafetySnapshotsFolder().isEmpty()) return;
  if (!holds) {
    QFile::remove(UndoneMark(Process));
    return;
  }
  QFile mark(UndoneMark(Process));
  if (mark.open(QIODevice::WriteOnly)) mark.close();
}

QStringList ReplaceSaveFolderSafely(const RGameList& Game, const LinkRules& Links, const QString& Archive,
                                    const ZipProgress& progress, RestoreRecord* record) {
  const QString copy = TakeSafetySnapshot(Game, Links);
  QStringList warnings;
  try {
    warnings = ReplaceFolderContents(Game.SaveFolder, Archive, Links, progress, record);
  } catch (...) {
    // The folder is as it was: a copy of it would only hide the copy of the last real restore.
    QFile::remove(copy);
    throw;
  }
  PruneSafetySnapshots(Game.Process);
  SetHoldsUndoneRestore(Game.Process, false);
  return warnings;
}
