#include "engine/foldercontents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/errors.h"
#include "engine/savefiles.h"
#include "engine/teststeps.h"
#include "engine/zip/zipreader.h"
#include "platform/folderexchange.h"
#include "platform/rawfiles.h"

namespace {

using Phase = RestoreJournal::Phase;
using Mode = RestoreJournal::Mode;

std::function<bool(const QString&, const QString&)>& renameHook() {
  static std::function<bool(const QString&, const QString&)> hook;
  return hook;
}

bool& exchangeAllowed() {
  static bool allowed = true;
  return allowed;
}

QString Shown(const QByteArray& path) { return QDir::toNativeSeparators(QFile::decodeName(path)); }
QString FromSystem(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
std::string S(const QByteArray& path) { return path.toStdString(); }

QString rsCannotCreateFolder(const QByteArray& path) {
  return QCoreApplication::translate("unitmain", "No se puede crear la carpeta \"%1\".").arg(Shown(path));
}
QString rsCannotMakeWorkFolder(const QByteArray& where, const std::string& reason) {
  return QCoreApplication::translate("unitmain", "No se puede crear una carpeta temporal en \"%1\": %2")
      .arg(Shown(where), FromSystem(reason));
}
QString rsCannotMove(const QByteArray& path, const std::string& reason, const QByteArray& folder) {
  return QCoreApplication::translate("unitmain",
                                     "No se puede mover \"%1\" (%2); la carpeta \"%3\" queda como estaba.")
      .arg(Shown(path), FromSystem(reason), Shown(folder));
}
QString rsCannotPrepare(const QByteArray& folder, const std::string& reason) {
  return QCoreApplication::translate("unitmain",
                                     "No se puede restaurar \"%1\": %2; la carpeta queda como estaba.")
      .arg(Shown(folder), FromSystem(reason));
}
QString rsRollbackLost(const QByteArray& folder, const QByteArray& work) {
  // The old saves are split between the save folder and the work folder: say where they are
  // rather than delete anything. The next start tries again from the journal.
  return QCoreApplication::translate(
             "unitmain",
             "No se pudo restaurar \"%1\" y el contenido anterior no pudo devolverse a su "
             "sitio por completo; lo que falta está en \"%2\".")
      .arg(Shown(folder), Shown(work));
}
QString rsOldCopyLeft(const QByteArray& folder, const QByteArray& work, const std::string& reason) {
  return QCoreApplication::translate(
             "unitmain",
             "La carpeta \"%1\" se ha restaurado, pero no se pudo borrar la copia anterior "
             "en \"%2\" (%3). Se volverá a intentar al iniciar el programa.")
      .arg(Shown(folder), Shown(work), FromSystem(reason));
}

QByteArray ParentOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Whether anything (a link too) is at path; an entry that cannot be looked at counts as there.
bool Exists(const QByteArray& path) {
  platform::NodeInfo info;
  std::string error;
  return !platform::Inspect(S(path), false, info, error) || info.type != platform::NodeType::Missing;
}

bool Move(const QByteArray& from, const QByteArray& to, std::string& error) {
  if (renameHook()) {
    if (renameHook()(QFile::decodeName(from), QFile::decodeName(to))) return true;
    error = "refused by a test";
    return false;
  }
  return platform::MoveEntry(S(from), S(to), error);
}

// Puts every entry the journal names back where it was before the swap began. Each move is made
// only where the entry is still on the wrong side, so that it can run again after an interruption.
bool Undo(const RestoreJournal& j, std::string& error) {
  bool ok = true;
  if (j.mode == Mode::Moves) {
    for (const QByteArray& n : j.newNames)
      if (!Exists(j.NewTree() + '/' + n) && Exists(j.folder + '/' + n))
        ok = Move(j.folder + '/' + n, j.NewTree() + '/' + n, error) && ok;
    if (!ok) return false;  // the old entries need their names back
    for (const QByteArray& n : j.oldNames)
      if (Exists(j.OldTree() + '/' + n)) ok = Move(j.OldTree() + '/' + n, j.folder + '/' + n, error) && ok;
  }
  for (const QByteArray& p : j.kept)
    if (Exists(j.NewTree() + '/' + p) && !Exists(j.folder + '/' + p))
      ok = Move(j.NewTree() + '/' + p, j.folder + '/' + p, error) && ok;
  return ok;
}

// Every new entry that is not in place yet is moved in (the old ones are all out already).
bool Forward(const RestoreJournal& j, std::string& error) {
  bool ok = true;
  for (const QByteArray& n : j.newNames)
    if (Exists(j.NewTree() + '/' + n) && !Exists(j.folder + '/' + n))
      ok = Move(j.NewTree() + '/' + n, j.folder + '/' + n, error) && ok;
  return ok;
}

// The journal goes first: a work folder without one holds nothing that is needed any more.
bool RemoveWork(const QByteArray& work, std::string& error) {
  return platform::RemoveFile(S(work + "/journal"), error) && platform::RemoveTree(S(work), error);
}

// Folders created for a restore that did not complete are removed again, innermost first; only
// empty ones, so nothing that was there before can go.
struct CreatedFolders {
  QList<QByteArray> paths;  // outermost first
  bool Create(const QByteArray& path, std::string& error) {
    QList<QByteArray> missing;
    for (QByteArray p = path;; p = ParentOf(p)) {
      platform::NodeInfo info;
      if (!platform::Inspect(S(p), true, info, error)) return false;
      if (info.type != platform::NodeType::Missing) break;
      missing.prepend(p);
      if (p == "/") break;
    }
    for (const QByteArray& p : std::as_const(missing)) {
      if (!platform::MakeFolder(S(p), error)) {
        Remove();
        return false;
      }
      paths.append(p);
    }
    return true;
  }
  void Remove() {
    std::string ignored;
    for (qsizetype i = paths.size() - 1; i >= 0; --i) platform::RemoveEmptyFolder(S(paths[i]), ignored);
    paths.clear();
  }
};

class Swap {
 public:
  Swap(const QByteArray& given, const QString& archive, const QByteArray& prefix, QStringList& warnings)
      : given_(given), archive_(archive), prefix_(prefix), warnings_(warnings) {}
  void ReportTo(const ZipProgress& progress) { progress_ = progress; }

  void Run() {
    Prepare();
    try {
      Extract();
    } catch (...) {
      Discard();
      throw;
    }
    Graft();
    if (j_.mode == Mode::Exchange && ExchangeDone()) return Finish();
    MoveOneByOne();
    Finish();
  }

 private:
  void Prepare() {
    std::string error;
    platform::NodeInfo info;
    if (!platform::Inspect(S(given_), true, info, error)) throw EFileError(rsCannotPrepare(given_, error));
    if (info.type == platform::NodeType::Missing) {
      if (!created_.Create(given_, error)) throw EFileError(rsCannotCreateFolder(given_));
    } else if (info.type != platform::NodeType::Folder) {
      throw EFileError(
          QCoreApplication::translate("unitmain", "No se puede restaurar en \"%1\": no es una carpeta.")
              .arg(Shown(given_)));
    }
    // Through a link to the folder, work beside the real folder: that is where it can be swapped.
    std::string real;
    if (!platform::ResolvePath(S(given_), real, error)) {
      created_.Remove();
      throw EFileError(rsCannotPrepare(given_, error));
    }
    j_.folder = QByteArray::fromStdString(real);

    // Beside the folder where possible (swapped in one step); inside it for a mount point or an
    // unwritable parent (moved entry by entry, all on the folder's own file system).
    std::string work;
    const bool beside =
        !platform::IsMountPoint(real) &&
        platform::MakeUniqueFolder(S(ParentOf(j_.folder)) + '/' + kRestoreWorkPrefix, work, error);
    if (!beside && !platform::MakeUniqueFolder(real + '/' + kRestoreWorkPrefix, work, error)) {
      created_.Remove();
      throw EFileError(rsCannotMakeWorkFolder(ParentOf(j_.folder), error));
    }
    j_.work = QByteArray::fromStdString(work);
    j_.mode = beside && exchangeAllowed() && !renameHook() ? Mode::Exchange : Mode::Moves;
  }

  void Extract() {
    std::string error;
    if (!platform::MakeFolder(S(j_.NewTree()), error))
      throw EFileError(rsCannotMakeWorkFolder(j_.work, error));
    ZipExtractOptions options;
    options.progress = progress_;
    ExtractAll(archive_, j_.NewTree(), prefix_, options);

    // What stays: every entry a backup leaves out. A link to a folder stays a link, and the folder
    // it leads to is restored on its own from the archive's entries below the link's name.
    QList<QByteArray> keep;
    WalkSaveFolder(j_.folder, false,
                   [&](SaveEntryKind kind, const QByteArray& relative, const QByteArray& path) {
                     if (kind == SaveEntryKind::LeftOut) keep.append(relative);
                     if (kind != SaveEntryKind::LinkedFolder) return;
                     std::string target, why;
                     const bool inside = platform::ResolvePath(S(path), target, why) &&
                                         QByteArray::fromStdString(target).startsWith(j_.folder + '/');
                     if (!inside) Swap(path, archive_, prefix_ + relative + '/', warnings_).Run();
                     if (!platform::RemoveTree(S(j_.NewTree() + '/' + relative), why))
                       throw EFileError(rsCannotPrepare(path, why));
                     keep.append(relative);
                   });
    for (const QByteArray& p : std::as_const(keep))
      if (!Exists(j_.NewTree() + '/' + p) && MakeParents(p)) j_.kept.append(p);  // else the archive's wins

    // Everything extracted is on the disk before the folder changes: a power cut after the swap
    // must not leave empty files.
    if (!platform::SyncFileSystem(S(j_.NewTree()), error))
      throw EFileError(rsCannotPrepare(j_.folder, error));
    platform::NodeInfo fresh;
    if (!platform::Inspect(S(j_.NewTree()), false, fresh, error))
      throw EFileError(rsCannotPrepare(j_.folder, error));
    j_.newDevice = fresh.device;
    j_.newInode = fresh.inode;
    QString why;
    if (!WriteJournal(j_, why)) throw EFileError(rsCannotPrepare(j_.folder, why.toStdString()));
    ReachedStep("journal-written");
  }

  // The folders on the way to a kept entry inside the new tree; false where the archive has a file
  // on that way.
  bool MakeParents(const QByteArray& relative) {
    QByteArray path = j_.NewTree();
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

  void Graft() {
    std::string error;
    for (const QByteArray& p : std::as_const(j_.kept)) {
      if (!Move(j_.folder + '/' + p, j_.NewTree() + '/' + p, error))
        UndoAndThrow(rsCannotMove(j_.folder + '/' + p, error, j_.folder));
      ReachedStep("grafted");
    }
  }

  bool ExchangeDone() {
    std::string error;
    platform::NodeInfo folder;
    // The swapped-in folder takes the old one's permissions.
    if (!platform::Inspect(S(j_.folder), false, folder, error) ||
        !platform::SetPathMode(S(j_.NewTree()), folder.mode, error))
      UndoAndThrow(rsCannotPrepare(j_.folder, error));
    switch (platform::ExchangeEntries(S(j_.NewTree()), S(j_.folder), error)) {
      case platform::ExchangeResult::Done:
        ReachedStep("exchanged");
        return true;
      case platform::ExchangeResult::Unsupported:
        j_.mode = Mode::Moves;
        return false;
      case platform::ExchangeResult::Failed:
        break;
    }
    UndoAndThrow(rsCannotMove(j_.folder, error, j_.folder));
  }

  void MoveOneByOne() {
    std::string error;
    std::vector<std::string> names;
    if (!platform::ListNames(S(j_.folder), names, error)) UndoAndThrow(rsCannotPrepare(j_.folder, error));
    const QByteArray workName = j_.work.mid(j_.folder.size() + 1);
    for (const std::string& n : names)
      if (!j_.work.startsWith(j_.folder + '/') || QByteArray::fromStdString(n) != workName)
        j_.oldNames.append(QByteArray::fromStdString(n));
    if (!platform::ListNames(S(j_.NewTree()), names, error)) UndoAndThrow(rsCannotPrepare(j_.folder, error));
    for (const std::string& n : names) j_.newNames.append(QByteArray::fromStdString(n));

    j_.phase = Phase::Out;
    Record();
    if (!platform::MakeFolder(S(j_.OldTree()), error)) UndoAndThrow(rsCannotMakeWorkFolder(j_.work, error));
    for (const QByteArray& n : std::as_const(j_.oldNames)) {
      if (!Move(j_.folder + '/' + n, j_.OldTree() + '/' + n, error))
        UndoAndThrow(rsCannotMove(j_.folder + '/' + n, error, j_.folder));
      ReachedStep("moved-out");
    }
    j_.phase = Phase::In;
    Record();
    for (const QByteArray& n : std::as_const(j_.newNames)) {
      if (!Move(j_.NewTree() + '/' + n, j_.folder + '/' + n, error)) {
        j_.phase = Phase::Back;
        QString ignored;
        WriteJournal(j_,
                     ignored);  // if even this fails, the journal still says In: finished at the next start
        UndoAndThrow(rsCannotMove(j_.NewTree() + '/' + n, error, j_.folder));
      }
      ReachedStep("moved-in");
    }
  }

  void Record() {
    QString why;
    if (!WriteJournal(j_, why)) UndoAndThrow(rsCannotPrepare(j_.folder, why.toStdString()));
  }

  void Finish() {
    std::string error;
    if (!RemoveWork(j_.work, error)) warnings_.append(rsOldCopyLeft(j_.folder, j_.work, error));
  }

  void Discard() {
    std::string ignored;
    platform::RemoveTree(S(j_.work), ignored);
    created_.Remove();
  }

  [[noreturn]] void UndoAndThrow(const QString& text) {
    std::string error;
    if (!Undo(j_, error)) throw EFileError(rsRollbackLost(j_.folder, j_.work));
    Discard();
    throw EFileError(text);
  }

  // The outermost folder's extraction only: the folders behind links are extracted again on their own.
  ZipProgress progress_;
  QByteArray given_;
  QString archive_;
  QByteArray prefix_;
  QStringList& warnings_;
  RestoreJournal j_;
  CreatedFolders created_;
};

}  // namespace

void SetFolderRenameForTesting(std::function<bool(const QString&, const QString&)> rename) {
  renameHook() = std::move(rename);
}

void SetFolderExchangeForTesting(bool allowed) { exchangeAllowed() = allowed; }

QStringList ReplaceFolderContents(const QString& Folder, const QString& Archive,
                                  const ZipProgress& progress) {
  if (Folder.isEmpty())
    throw EFileError(
        QCoreApplication::translate("unitmain", "El juego no tiene carpeta de partidas guardadas."));
  QStringList warnings;
  Swap swap(QFile::encodeName(QDir::cleanPath(QFileInfo(Folder).absoluteFilePath())), Archive, {}, warnings);
  swap.ReportTo(progress);
  swap.Run();
  return warnings;
}

SwapOutcome FinishInterruptedSwap(const RestoreJournal& j, QString& error) {
  std::string why;
  SwapOutcome outcome;
  platform::NodeInfo folder;
  if (j.mode == Mode::Exchange && platform::Inspect(S(j.folder), false, folder, why) &&
      folder.type == platform::NodeType::Folder && folder.device == j.newDevice &&
      folder.inode == j.newInode) {
    outcome = SwapOutcome::New;  // swapped: what is left in the work folder is the old copy
  } else if (j.mode == Mode::Moves && j.phase == Phase::In) {
    outcome = Forward(j, why) ? SwapOutcome::New : SwapOutcome::Stuck;
  } else {
    outcome = Undo(j, why) ? SwapOutcome::Old : SwapOutcome::Stuck;
  }
  if (outcome != SwapOutcome::Stuck && !RemoveWork(j.work, why)) {
    // Done, but the copy could not go: say so; the next start tries again.
    error = FromSystem(why);
    return outcome;
  }
  if (outcome == SwapOutcome::Stuck) error = FromSystem(why);
  return outcome;
}
