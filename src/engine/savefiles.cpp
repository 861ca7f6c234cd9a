#include "engine/savefiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

void ListFolder(const QString& folder, const QString& prefix, QList<ZipSource>& out) {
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
