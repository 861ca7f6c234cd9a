#include "engine/droppedentries.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "common/errors.h"
#include "engine/zip/zipformat.h"

namespace {
constexpr int kNamesShown = 10;

// A name as a message can show it: control characters (a NUL above all) as "?".
QString Shown(const ZipEntry& e) {
  QString name = e.name;
  for (QChar& c : name)
    if (c.category() == QChar::Other_Control) c = u'?';
  return u'"' + name + u'"';
}

bool IsSpecial(const ZipEntry& e) {
  if (e.IsSymlink()) return true;
  const quint32 type = e.UnixMode() & zipformat::kUnixTypeMask;
  return e.HasUnixMode() && type != 0 && type != zipformat::kUnixRegular && type != zipformat::kUnixFolder;
}

bool IsBareFolderEntry(const QByteArray& name) { return name == "./" || name == "."; }
}  // namespace

QStringList DroppedEntries(const QList<ZipEntry>& entries) {
  QList<qsizetype> dropped;
  QHash<QByteArray, qsizetype> files;  // path -> the entry that last wrote it
  QSet<QByteArray> folders;            // every path that must be a folder
  QList<QPair<QByteArray, qsizetype>> fileList;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    const QByteArray path = SafeEntryPath(e.fileName, zipformat::MadeOnWindows(e.versionMadeBy));
    if (IsSpecial(e)) {
      dropped.append(i);
      continue;
    }
    if (path.isEmpty()) {
      if (!(e.IsFolder() && IsBareFolderEntry(e.fileName))) dropped.append(i);
      continue;
    }
    for (qsizetype slash = path.indexOf('/'); slash > 0; slash = path.indexOf('/', slash + 1))
      folders.insert(path.left(slash));
    if (e.IsFolder()) {
      folders.insert(path);
      continue;
    }
    // Of two files of one name only the later comes back.
    if (const auto earlier = files.constFind(path); earlier != files.constEnd()) dropped.append(*earlier);
    files.insert(path, i);
    fileList.append({path, i});
  }
  for (const auto& [path, i] : std::as_const(fileList))
    if (folders.contains(path) && files.value(path) == i) dropped.append(i);
  std::sort(dropped.begin(), dropped.end());
  QStringList names;
  for (const qsizetype i : std::as_const(dropped)) names.append(Shown(entries[i]));
  return names;
}

QString DroppedEntriesText(const QString& archive, const QStringList& dropped) {
  QStringList shown = dropped.mid(0, kNamesShown);
  QString text = QCoreApplication::translate(
                     "unitmain",
                     "La copia \"%1\" tiene entradas que no se pueden restaurar tal como se llaman "
                     "(nombres absolutos, que salen de la carpeta o vacíos, enlaces, archivos especiales "
                     "o nombres repetidos): %2")
                     .arg(QFileInfo(archive).fileName(), shown.join(QStringLiteral(", ")));
  if (dropped.size() > kNamesShown)
    text += QCoreApplication::translate("unitmain", " y %1 más").arg(dropped.size() - kNamesShown);
  text += QCoreApplication::translate("unitmain", " (%1 en total)").arg(dropped.size());
  return text + u'.';
}

void RefuseDroppedEntries(const QString& archive, const QList<ZipEntry>& entries) {
  const QStringList dropped = DroppedEntries(entries);
  if (!dropped.isEmpty()) throw EFileError(DroppedEntriesText(archive, dropped));
}
