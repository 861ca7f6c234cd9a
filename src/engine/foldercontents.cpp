#include "engine/foldercontents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "common/errors.h"
#include "engine/zip/zipreader.h"

namespace {

std::function<bool(const QString&, const QString&)>& renameHook() {
  static std::function<bool(const QString&, const QString&)> hook;
  return hook;
}

bool moveEntry(const QString& from, const QString& to) {
  if (renameHook()) return renameHook()(from, to);
  return QDir().rename(from, to);
}

QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// Moves the named entries from one folder to another. On a failure the entries already moved are
// moved back, and the result says how it went.
enum class MoveResult { Done, Failed, RollbackFailed };
MoveResult moveAll(const QStringList& names, const QString& from, const QString& to, QString& failed) {
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (moveEntry(from + u'/' + names[i], to + u'/' + names[i])) continue;
    failed = from + u'/' + names[i];
    for (qsizetype k = i - 1; k >= 0; --k)
      if (!moveEntry(to + u'/' + names[k], from + u'/' + names[k])) return MoveResult::RollbackFailed;
    return MoveResult::Failed;
  }
  return MoveResult::Done;
}

// Folders created for a restore that did not complete are removed again, innermost first; only
// empty ones, so nothing that was there before can go.
struct CreatedFolders {
  QStringList paths;  // outermost first
  bool Create(const QString& path) {
    QStringList missing;
    for (QString p = path; !QFileInfo::exists(p); p = QFileInfo(p).absolutePath()) {
      missing.prepend(p);
      if (QFileInfo(p).absolutePath() == p) break;  // the root
    }
    for (const QString& p : missing) {
      if (!QDir().mkdir(p)) {
        Remove();
        return false;
      }
      paths.append(p);
    }
    return true;
  }
  void Remove() {
    for (qsizetype i = paths.size() - 1; i >= 0; --i) QDir().rmdir(paths[i]);
    paths.clear();
  }
};

}  // namespace

void SetFolderRenameForTesting(std::function<bool(const QString&, const QString&)> rename) {
  renameHook() = std::move(rename);
}

void ReplaceFolderContents(const QString& Folder, const QString& Archive) {
  if (Folder.isEmpty())
    throw EFileError(
        QCoreApplication::translate("unitmain", "El juego no tiene carpeta de partidas guardadas."));
  const QFileInfo info(Folder);
  if (info.exists() && !info.isDir())
    throw EFileError(
        QCoreApplication::translate("unitmain", "No se puede restaurar en \"%1\": no es una carpeta.")
            .arg(QDir::toNativeSeparators(Folder)));
  // Through a link to the folder, work beside the real folder: that is where renames stay on one
  // file system.
  const QString folder = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
  const QString parent = QFileInfo(folder).absolutePath();

  CreatedFolders created;
  if (!created.Create(parent))
    throw EFileError(QCoreApplication::translate("unitmain", "No se puede crear la carpeta \"%1\".")
                         .arg(QDir::toNativeSeparators(parent)));

  // Hidden names: no listing of saves or archives picks the temporary folders up.
  QTemporaryDir fresh(parent + QStringLiteral("/.sorvane-restore-XXXXXX"));
  if (!fresh.isValid()) {
    created.Remove();
    throw EFileError(
        QCoreApplication::translate("unitmain", "No se puede crear una carpeta temporal en \"%1\": %2")
            .arg(QDir::toNativeSeparators(parent), fresh.errorString()));
  }
  try {
    ExtractAll(Archive, fresh.path());
  } catch (...) {
    fresh.remove();
    created.Remove();
    throw;
  }

  const bool folderExisted = info.exists();
  if (!folderExisted && !created.Create(folder)) {
    fresh.remove();
    created.Remove();
    throw EFileError(QCoreApplication::translate("unitmain", "No se puede crear la carpeta \"%1\".")
                         .arg(QDir::toNativeSeparators(folder)));
  }
  QTemporaryDir old(parent + QStringLiteral("/.sorvane-old-XXXXXX"));
  old.setAutoRemove(false);  // it may hold the only copy of the old saves until they are back
  if (!old.isValid()) {
    fresh.remove();
    created.Remove();
    throw EFileError(
        QCoreApplication::translate("unitmain", "No se puede crear una carpeta temporal en \"%1\": %2")
            .arg(QDir::toNativeSeparators(parent), old.errorString()));
  }

  const auto rollbackLost = [&] {
    // The old saves are split between the save folder and the folder beside it: say where they are
    // rather than delete anything.
    return EFileError(QCoreApplication::translate(
                          "unitmain",
                          "No se pudo restaurar \"%1\" y el contenido anterior no pudo devolverse a su sitio "
                          "por completo; lo que falta está en \"%2\".")
                          .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(old.path())));
  };
  const auto cannotMove = [&](const QString& path) {
    return EFileError(QCoreApplication::translate(
                          "unitmain", "No se puede mover \"%1\"; la carpeta \"%2\" queda como estaba.")
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder)));
  };

  QString failed;
  const QStringList oldNames = entriesOf(folder);
  switch (moveAll(oldNames, folder, old.path(), failed)) {
    case MoveResult::Done:
      break;
    case MoveResult::Failed:
      QDir().rmdir(old.path());
      fresh.remove();
      created.Remove();
      throw cannotMove(failed);
    case MoveResult::RollbackFailed:
      fresh.remove();
      throw rollbackLost();
  }

  const QStringList newNames = entriesOf(fresh.path());
  switch (moveAll(newNames, fresh.path(), folder, failed)) {
    case MoveResult::Done:
      break;
    case MoveResult::Failed:
    case MoveResult::RollbackFailed: {
      // Whatever of the archive's entries could not be taken out again is removed: the old
      // entries need their names back. Only the archive's names are touched.
      for (const QString& name : newNames) {
        const QString path = folder + u'/' + name;
        const QFileInfo entry(path);
        if (!entry.exists() && !entry.isSymLink()) continue;
        if (entry.isDir() && !entry.isSymLink())
          QDir(path).removeRecursively();
        else
          QFile::remove(path);
      }
      QString back;
      if (moveAll(oldNames, old.path(), folder, back) != MoveResult::Done) {
        fresh.remove();
        throw rollbackLost();
      }
      QDir().rmdir(old.path());
      fresh.remove();
      created.Remove();
      throw cannotMove(failed);
    }
  }

  // The restore is complete; what is left beside is only the old contents.
  QDir(old.path()).removeRecursively();
  fresh.remove();
}
