#include "engine/savefiles.h"

#include <QDir>
#include <QFileInfo>

#include "common/errors.h"
#include "engine/zip/zipformat.h"

namespace {

void ListFolder(const QString& folder, const QString& prefix, QList<ZipSource>& out) {
  // A folder that cannot be listed would silently be missing from the backup, and a restore of
  // that backup on another computer would then delete it there: refuse instead.
  QFileInfo self(folder);
  if (!self.isReadable() || !self.isExecutable())
    throw EFileError(zipformat::rsCannotRead(folder, zipformat::rsFolderNotReadable()));
  QDir dir(folder);
  const QFileInfoList items =
      dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  QFileInfoList folders;
  for (const QFileInfo& item : items) {
    if (item.isSymLink() && item.isDir()) continue;  // never followed: a link cycle would loop
    if (item.isDir()) {
      if (!item.fileName().startsWith(QLatin1Char('.'))) folders.append(item);
    } else if (item.isFile()) {  // regular files, also through a link; fifos, sockets, devices left out
      out.append({prefix + item.fileName(), item.absoluteFilePath()});
    }
  }
  for (const QFileInfo& sub : std::as_const(folders))
    ListFolder(sub.absoluteFilePath(), prefix + sub.fileName() + QLatin1Char('/'), out);
}

}  // namespace

QList<ZipSource> ListSaveFiles(const QString& saveFolder) {
  QList<ZipSource> out;
  if (!saveFolder.isEmpty() && QFileInfo(saveFolder).isDir()) ListFolder(saveFolder, QString(), out);
  return out;
}
