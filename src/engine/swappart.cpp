#include "engine/swappart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>

#include "common/errors.h"
#include "common/pathtools.h"
#include "engine/droppedentries.h"
#include "engine/folderswitch.h"
#include "engine/savefiles.h"
#include "engine/teststeps.h"
#include "engine/zip/zipreader.h"
#include "platform/folderexchange.h"
#include "platform/rawfiles.h"

namespace {

using Phase = RestoreJournal::Phase;
using Mode = RestoreJournal::Mode;
using folderswitch::Exists;
using folderswitch::Move;

QString FromSystem(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
std::string S(const QByteArray& path) { return path.toStdString(); }

QString rsCannotCreateFolder(const QByteArray& path) {
  return QCoreApplication::translate("unitmain", "No se puede crear la carpeta \"%1\".").arg(ShownPath(path));
}
QString rsCannotMakeWorkFolder(const QByteArray& where, const std::string& reason) {
  return QCoreApplication::translate("unitmain", "No se puede crear una carpeta temporal en \"%1\": %2")
      .arg(ShownPath(where), FromSystem(reason));
}
QString rsCannotMove(const QByteArray& path, const std::string& reason, const QByteArray& folder) {
  Q_UNUSED(folder);  // the restore says what became of each folder
  return QCoreApplication::translate("unitmain", "No se puede mover \"%1\" (%2).")
      .arg(ShownPath(path), FromSystem(reason));
}

QString rsLinkNotRestored(const QByteArray& link) {
  std::string target, ignored;
  platform::ResolvePath(S(link), target, ignored);
  return QCoreApplication::translate("unitmain",
                                     "\"%1\" no se ha restaurado: es un enlace a \"%2\", una carpeta que no "
                                     "puede ser de partidas guardadas, y una restauración no escribe en ella. "
                                     "Esa carpeta queda como estaba.")
      .arg(ShownPath(link), QFile::decodeName(QByteArray::fromStdString(target)));
}

QString rsSystemLinkNotRestored(const QByteArray& link) {
  // What the link says: where it leads may not even be looked at.
  return QCoreApplication::translate("unitmain",
                                     "\"%1\" no se ha restaurado: es un enlace a \"%2\", en los archivos del "
                                     "sistema, y una restauración no escribe ahí.")
      .arg(ShownPath(link), QFile::symLinkTarget(QFile::decodeName(link)));
}

QString rsMountNotRestored(const QByteArray& mount) {
  return QCoreApplication::translate("unitmain",
                                     "\"%1\" no se ha restaurado: es otro sistema de archivos montado en la "
                                     "carpeta de partidas guardadas, y una restauración no lo toca. Lo que "
                                     "contiene queda como estaba.")
      .arg(ShownPath(mount));
}

QByteArray ParentOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Creates path and its missing parents, noting each one created (outermost first).
bool CreateMissing(const QByteArray& path, QList<QByteArray>& created, std::string& error) {
  QList<QByteArray> missing;
  for (QByteArray p = path;; p = ParentOf(p)) {
    platform::NodeInfo info;
    if (!platform::Inspect(S(p), true, info, error)) return false;
    if (info.type != platform::NodeType::Missing) break;
    missing.prepend(p);
    if (p == "/") break;
  }
  for (const QByteArray& p : std::as_const(missing)) {
    if (!platform::MakeFolder(S(p), error)) return false;
    created.append(p);
  }
  return true;
}

// Innermost first, and only empty ones, so that nothing that was there before can go.
void RemoveCreated(QList<QByteArray>& created) {
  std::string ignored;
  for (qsizetype i = created.size() - 1; i >= 0; --i) platform::RemoveEmptyFolder(S(created[i]), ignored);
  created.clear();
}

}  // namespace

QString rsCannotPrepare(const QByteArray& folder, const std::string& reason) {
  return QCoreApplication::translate("unitmain", "No se puede restaurar \"%1\": %2.")
      .arg(ShownPath(folder), FromSystem(reason));
}

QString rsRollbackLost(const QByteArray& folder, const QByteArray& work) {
  // The old saves are split between the save folder and the work folder: say where they are
  // rather than delete anything. The next start tries again from the journal.
  return QCoreApplication::translate(
             "unitmain",
             "No se pudo restaurar \"%1\" y el contenido anterior no pudo devolverse a su "
             "sitio por completo; lo que falta está en \"%2\".")
      .arg(ShownPath(folder), ShownPath(work));
}

QString rsOldCopyLeft(const QByteArray& folder, const QByteArray& work, const std::string& reason) {
  return QCoreApplication::translate(
             "unitmain",
             "La carpeta \"%1\" se ha restaurado, pero no se pudo borrar la copia anterior "
             "en \"%2\" (%3). Se volverá a intentar al iniciar el programa.")
      .arg(ShownPath(folder), ShownPath(work), FromSystem(reason));
}

void SwapPart::Prepare() {
  std::string error;
  platform::NodeInfo info;
  if (!platform::Inspect(S(given_), true, info, error)) throw EFileError(rsCannotPrepare(given_, error));
  if (info.type == platform::NodeType::Missing) {
    if (!CreateMissing(given_, created_, error)) {
      RemoveCreated(created_);
      throw EFileError(rsCannotCreateFolder(given_));
    }
  } else if (info.type != platform::NodeType::Folder) {
    throw EFileError(
        QCoreApplication::translate("unitmain", "No se puede restaurar en \"%1\": no es una carpeta.")
            .arg(ShownPath(given_)));
  }
  // Through a link to the folder, work beside the real folder: that is where it can be swapped.
  std::string real;
  if (!platform::ResolvePath(S(given_), real, error)) {
    RemoveCreated(created_);
    throw EFileError(rsCannotPrepare(given_, error));
  }
  journal.folder = QByteArray::fromStdString(real);

  // Beside the folder where possible (swapped in one step); inside it for a mount point or an
  // unwritable parent (moved entry by entry, all on the folder's own file system).
  std::string work;
  const bool beside =
      !platform::IsMountPoint(real) &&
      platform::MakeUniqueFolder(S(ParentOf(journal.folder)) + '/' + kRestoreWorkPrefix, work, error);
  if (!beside && !platform::MakeUniqueFolder(real + '/' + kRestoreWorkPrefix, work, error)) {
    RemoveCreated(created_);
    throw EFileError(rsCannotMakeWorkFolder(ParentOf(journal.folder), error));
  }
  journal.work = QByteArray::fromStdString(work);
  running_ = std::make_unique<platform::FileLock>(work + '/' + kRunningRestoreLock, false);
  journal.mode = beside && folderswitch::ExchangeAllowed() ? Mode::Exchange : Mode::Moves;
}

void SwapPart::Extract(const QString& archive, const ZipProgress& progress, const Linked& linked) {
  std::string error;
  if (!platform::MakeFolder(S(journal.NewTree()), error))
    throw EFileError(rsCannotMakeWorkFolder(journal.work, error));
  // Nothing of the archive may be left out without a word: the whole archive is judged once, by
  // the save folder's part.
  if (prefix_.isEmpty())
    RefuseDroppedEntries(archive, ListArchive(archive), QFile::decodeName(journal.folder));
  ZipExtractOptions options;
  options.progress = progress;
  ExtractAll(archive, journal.NewTree(), prefix_, options);

  // What stays: every entry a backup leaves out, and every link to a folder, as a link; the
  // folder it leads to is restored from the archive's entries below the link's name. A mount
  // point stays where it is, untouched: the archive's entries below its name are left out.
  QList<QByteArray> keep;
  mounts_.clear();
  WalkSaveFolder(
      journal.folder, false,
      [&](SaveEntryKind kind, const QByteArray& relative, const QByteArray& path) {
        if (kind == SaveEntryKind::LeftOut) keep.append(relative);
        if (kind == SaveEntryKind::MountPoint) mounts_.append(relative);
        if (kind == SaveEntryKind::File || kind == SaveEntryKind::Folder || kind == SaveEntryKind::LeftOut)
          return;
        if (kind == SaveEntryKind::LinkedFolder) linked(path, prefix_ + relative + '/');
        const QByteArray extracted = journal.NewTree() + '/' + relative;
        if (Exists(extracted)) {  // not when the archive has a file on the way to it
          if (kind == SaveEntryKind::RefusedLink) notes.append(rsLinkNotRestored(path));
          if (kind == SaveEntryKind::SystemLink) notes.append(rsSystemLinkNotRestored(path));
          if (kind == SaveEntryKind::MountPoint) notes.append(rsMountNotRestored(path));
          std::string why;
          if (!platform::RemoveTree(S(extracted), why)) throw EFileError(rsCannotPrepare(path, why));
        }
        if (kind != SaveEntryKind::MountPoint) keep.append(relative);
      },
      links_);
  KeepWayToMounts();
  for (const QByteArray& p : std::as_const(keep))
    if (!Exists(journal.NewTree() + '/' + p) && MakeParents(p))
      journal.kept.append(p);  // else the archive's wins
}

// A mount point cannot be moved (the system refuses), and the folders on the way to it must not
// be either: the mount would go along with them, into the work folder. So the folder's entries
// are moved one by one, and inside each folder on the way, its entries instead of itself.
void SwapPart::KeepWayToMounts() {
  onTheWay_.clear();
  for (const QByteArray& mount : std::as_const(mounts_))
    for (qsizetype slash = mount.indexOf('/'); slash > 0; slash = mount.indexOf('/', slash + 1))
      if (!onTheWay_.contains(mount.left(slash))) onTheWay_.append(mount.left(slash));
  std::sort(onTheWay_.begin(), onTheWay_.end());  // each folder before those inside it
  if (mounts_.isEmpty()) return;
  journal.mode = Mode::Moves;
  // The archive may hold a file where a folder on the way is: it cannot take that folder's place.
  for (const QByteArray& way : std::as_const(onTheWay_)) {
    const QByteArray extracted = journal.NewTree() + '/' + way;
    platform::NodeInfo info;
    std::string why;
    if (!platform::Inspect(S(extracted), false, info, why)) throw EFileError(rsCannotPrepare(extracted, why));
    if (info.type == platform::NodeType::Missing || info.type == platform::NodeType::Folder) continue;
    for (const QByteArray& mount : std::as_const(mounts_))
      if (mount.startsWith(way + '/')) {
        const QString note = rsMountNotRestored(journal.folder + '/' + mount);
        if (!notes.contains(note)) notes.append(note);
        break;
      }
    if (!platform::RemoveTree(S(extracted), why)) throw EFileError(rsCannotPrepare(extracted, why));
  }
}

// The entries to move of tree (the folder, or new/), named relative to it: those directly in it,
// but for a folder on the way to a mount point the entries in that folder, and never the mount
// point itself.
QList<QByteArray> SwapPart::MovableEntries(const QByteArray& tree, const QByteArray& skip) const {
  QList<QByteArray> out;
  QList<QByteArray> folders{QByteArray()};
  std::string error;
  while (!folders.isEmpty()) {
    const QByteArray folder = folders.takeFirst();
    std::vector<std::string> names;
    if (!platform::ListNames(S(folder.isEmpty() ? tree : tree + '/' + folder), names, error))
      throw EFileError(rsCannotPrepare(journal.folder, error));
    for (const std::string& n : names) {
      const QByteArray name = QByteArray::fromStdString(n);
      const QByteArray relative = folder.isEmpty() ? name : folder + '/' + name;
      if (relative == skip || mounts_.contains(relative)) continue;
      platform::NodeInfo info;
      if (onTheWay_.contains(relative) && platform::Inspect(S(tree + '/' + relative), false, info, error) &&
          info.type == platform::NodeType::Folder)
        folders.append(relative);
      else
        out.append(relative);
    }
  }
  return out;
}

void SwapPart::Seal() {
  // Everything extracted is on the disk before the folder changes: a power cut after the swap
  // must not leave empty files.
  std::string error;
  if (!platform::SyncFileSystem(S(journal.NewTree()), error))
    throw EFileError(rsCannotPrepare(journal.folder, error));
  platform::NodeInfo fresh;
  if (!platform::Inspect(S(journal.NewTree()), false, fresh, error))
    throw EFileError(rsCannotPrepare(journal.folder, error));
  journal.newDevice = fresh.device;
  journal.newInode = fresh.inode;
  QString why;
  if (!WriteJournal(journal, why)) throw EFileError(rsCannotPrepare(journal.folder, why.toStdString()));
  ReachedStep("journal-written");
}

// The folders on the way to a kept entry inside the new tree; false where the archive has a file
// on that way.
bool SwapPart::MakeParents(const QByteArray& relative) {
  QByteArray path = journal.NewTree();
  const QList<QByteArray> parts = relative.split('/');
  std::string error;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    path += '/' + parts[i];
    platform::NodeInfo info;
    if (!platform::Inspect(S(path), false, info, error)) return false;
    if (info.type == platform::NodeType::Missing && !platform::MakeFolder(S(path), error)) return false;
    if (info.type != platform::NodeType::Missing && info.type != platform::NodeType::Folder) return false;
  }
  return true;
}

void SwapPart::Switch() {
  Graft();
  if (journal.mode != Mode::Exchange || !ExchangeDone()) MoveOneByOne();
  ReachedStep("part-switched");
}

void SwapPart::Graft() {
  std::string error;
  for (const QByteArray& p : std::as_const(journal.kept)) {
    if (!Move(journal.folder + '/' + p, journal.NewTree() + '/' + p, error))
      throw EFileError(rsCannotMove(journal.folder + '/' + p, error, journal.folder));
    ReachedStep("grafted");
  }
}

bool SwapPart::ExchangeDone() {
  std::string error;
  platform::NodeInfo folder;
  // The swapped-in folder takes the old one's permissions.
  if (!platform::Inspect(S(journal.folder), false, folder, error) ||
      !platform::SetPathMode(S(journal.NewTree()), folder.mode, error))
    throw EFileError(rsCannotPrepare(journal.folder, error));
  switch (platform::ExchangeEntries(S(journal.NewTree()), S(journal.folder), error)) {
    case platform::ExchangeResult::Done:
      ReachedStep("exchanged");
      return true;
    case platform::ExchangeResult::Unsupported:
      journal.mode = Mode::Moves;
      return false;
    case platform::ExchangeResult::Failed:
      break;
  }
  throw EFileError(rsCannotMove(journal.folder, error, journal.folder));
}

void SwapPart::MoveOneByOne() {
  RestoreJournal& j = journal;
  std::string error;
  const QByteArray workName =
      j.work.startsWith(j.folder + '/') ? j.work.mid(j.folder.size() + 1) : QByteArray();
  j.oldNames = MovableEntries(j.folder, workName);
  j.newNames = MovableEntries(j.NewTree(), QByteArray());

  j.phase = Phase::Out;
  Record();
  if (!platform::MakeFolder(S(j.OldTree()), error)) throw EFileError(rsCannotMakeWorkFolder(j.work, error));
  for (const QByteArray& way : std::as_const(onTheWay_))  // where the entries inside them go
    if (!platform::MakeFolder(S(j.OldTree() + '/' + way), error))
      throw EFileError(rsCannotMakeWorkFolder(j.work, error));
  for (const QByteArray& n : std::as_const(j.oldNames)) {
    if (!Move(j.folder + '/' + n, j.OldTree() + '/' + n, error))
      throw EFileError(rsCannotMove(j.folder + '/' + n, error, j.folder));
    ReachedStep("moved-out");
  }
  j.phase = Phase::In;
  Record();
  for (const QByteArray& n : std::as_const(j.newNames)) {
    if (!Move(j.NewTree() + '/' + n, j.folder + '/' + n, error)) {
      // If even this fails, the journal still says In, and a restore of one folder is finished
      // at the next start.
      j.phase = Phase::Back;
      QString ignored;
      WriteJournal(j, ignored);
      throw EFileError(rsCannotMove(j.NewTree() + '/' + n, error, j.folder));
    }
    ReachedStep("moved-in");
  }
}

void SwapPart::Record() {
  QString why;
  if (!WriteJournal(journal, why)) throw EFileError(rsCannotPrepare(journal.folder, why.toStdString()));
}

bool SwapPart::SwitchBack(std::string& error) const { return folderswitch::SwitchBack(journal, error); }

void SwapPart::Discard() {
  std::string ignored;  // what cannot go now, the next start finds again
  folderswitch::RemoveWork(journal.work, ignored);
  RemoveCreated(created_);
}

bool SwapPart::RemoveWork(std::string& error) const { return folderswitch::RemoveWork(journal.work, error); }

bool SwapPart::RemoveTrees(std::string& error) const {
  return platform::RemoveTree(S(journal.OldTree()), error) &&
         platform::RemoveTree(S(journal.NewTree()), error);
}
