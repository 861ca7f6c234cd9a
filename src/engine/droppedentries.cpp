#include "engine/droppedentries.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <optional>
#include <vector>

#include "common/errors.h"
#include "engine/zip/pathorder.h"
#include "engine/zip/zipformat.h"
#include "platform/lettercase.h"

namespace {
constexpr int kNamesShown = 10;
constexpr qsizetype kNameMax = 255;       // bytes of one name (NAME_MAX)
constexpr qsizetype kPathMax = 4096;      // bytes of a whole path with its NUL (PATH_MAX)
constexpr qsizetype kShownNameMax = 200;  // characters of a name in the message

// A name as a message can show it: control characters (a NUL above all) as "?", and a very long
// one by its start and end. Most names are shown as they are, shared with the entry.
QString Shown(const ZipEntry& e) {
  QString name = e.name;
  if (name.size() > kShownNameMax) name = name.first(kShownNameMax / 2) + u'…' + name.last(kShownNameMax / 2);
  if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
    for (QChar& c : name)
      if (c.category() == QChar::Other_Control) c = u'?';
  return name;
}

bool IsSpecial(const ZipEntry& e) {
  if (e.IsSymlink()) return true;
  const quint32 type = e.UnixMode() & zipformat::kUnixTypeMask;
  return e.HasUnixMode() && type != 0 && type != zipformat::kUnixRegular && type != zipformat::kUnixFolder;
}

bool IsBareFolderEntry(const QByteArray& name) { return name == "./" || name == "."; }

// Whether the file system could hold path below the save folder.
bool Fits(const QByteArray& path, bool folder, const RestoreTarget& target) {
  if (target.folderBytes + 1 + path.size() + kWorkFolderRoom > kPathMax - 1) return false;
  qsizetype folders = folder ? 1 : 0, start = 0;
  for (qsizetype slash; (slash = path.indexOf('/', start)) >= 0; start = slash + 1) {
    if (slash - start > kNameMax || ++folders > kMaxEntryFolders) return false;
  }
  return path.size() - start <= kNameMax && folders <= kMaxEntryFolders;
}

// Each name of path case folded, where it is text; other bytes stay as they are, and so can
// never meet a folded name.
QByteArray Folded(const QByteArray& path) {
  // Plain ASCII without capitals folds to itself: shared, not copied, as most names are.
  if (std::all_of(path.cbegin(), path.cend(),
                  [](char c) { return uchar(c) < 0x80 && !(c >= 'A' && c <= 'Z'); }))
    return path;
  QByteArray folded;
  folded.reserve(path.size());
  qsizetype start = 0;
  for (;;) {
    const qsizetype slash = path.indexOf('/', start);
    const QByteArrayView name = QByteArrayView(path).sliced(start, (slash < 0 ? path.size() : slash) - start);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(name);
    folded += utf8.hasError() ? name.toByteArray() : text.toCaseFolded().toUtf8();
    if (slash < 0) return folded;
    folded += '/';
    start = slash + 1;
  }
}

struct Kept {
  QByteArray path;
  qsizetype index;
  bool folder;
};

// Entries whose names (or a folder on their way) differ from another's only in letter case. Next
// to each other in folded order, two such names share more folded names than plain ones; any
// two of them have such a pair between them.
void AddCaseClashes(const std::vector<Kept>& kept, QList<qsizetype>& dropped) {
  std::vector<QByteArray> folded;
  folded.reserve(kept.size());
  for (const Kept& k : kept) folded.push_back(Folded(k.path));
  std::vector<std::size_t> order(kept.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return PathLess(folded[a], folded[b]); });
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::size_t a = order[k - 1], b = order[k];
    const qsizetype shared = SharedNames(folded[a], folded[b]);
    if (shared == 0) continue;
    // Folding keeps the length of most names but not of all: compare the plain names one by one.
    const QByteArray& pa = kept[a].path;
    const QByteArray& pb = kept[b].path;
    const qsizetype names = folded[a].first(shared).count('/') + 1;
    qsizetype ia = 0, ib = 0;
    bool same = true;
    for (qsizetype n = 0; n < names && same; ++n) {
      qsizetype ea = pa.indexOf('/', ia), eb = pb.indexOf('/', ib);
      if (ea < 0) ea = pa.size();
      if (eb < 0) eb = pb.size();
      same = QByteArrayView(pa).sliced(ia, ea - ia) == QByteArrayView(pb).sliced(ib, eb - ib);
      ia = ea + 1;
      ib = eb + 1;
    }
    if (same) continue;
    dropped.append(kept[a].index);
    dropped.append(kept[b].index);
  }
}
}  // namespace

RestoreTarget RestoreTargetOf(const QString& saveFolder) {
  RestoreTarget target;
  const QByteArray path = QFile::encodeName(saveFolder);
  target.folderBytes = path.size();
  std::string ignored;  // a folder that cannot be looked at cannot be restored into either
  bool ignores = false;
  if (platform::IgnoresLetterCase(path.toStdString(), ignores, ignored)) target.ignoresCase = ignores;
  return target;
}

QStringList DroppedEntries(const QList<ZipEntry>& entries, const RestoreTarget& target) {
  QList<qsizetype> dropped;
  std::vector<Kept> kept;  // the paths, each held once
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    if (IsSpecial(e)) {
      dropped.append(i);
      continue;
    }
    QByteArray path = SafeEntryPath(e.fileName, zipformat::MadeOnWindows(e.versionMadeBy));
    if (path.isEmpty()) {
      if (!(e.IsFolder() && IsBareFolderEntry(e.fileName))) dropped.append(i);
      continue;
    }
    if (!Fits(path, e.IsFolder(), target)) {
      dropped.append(i);
      continue;
    }
    kept.push_back({std::move(path), i, e.IsFolder()});
  }

  // Sorted by path, entries of one name stand together, and right after them come those that
  // need it to be a folder.
  std::vector<std::size_t> order(kept.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return PathLess(kept[a].path, kept[b].path); });
  for (std::size_t from = 0; from < order.size();) {
    const QByteArray& path = kept[order[from]].path;
    std::size_t to = from;
    bool folder = false;
    std::optional<qsizetype> lastFile;
    for (; to < order.size() && kept[order[to]].path == path; ++to) {
      const Kept& k = kept[order[to]];
      if (k.folder) {
        folder = true;
        continue;
      }
      // Of two files of one name only the later comes back (the sort kept archive order).
      if (lastFile) dropped.append(*lastFile);
      lastFile = k.index;
    }
    if (to < order.size()) {
      const QByteArray& next = kept[order[to]].path;
      folder = folder || (next.size() > path.size() && next.startsWith(path) && next[path.size()] == '/');
    }
    if (lastFile && folder) dropped.append(*lastFile);
    from = to;
  }
  if (target.ignoresCase) AddCaseClashes(kept, dropped);

  std::sort(dropped.begin(), dropped.end());
  dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
  QStringList names;
  for (const qsizetype i : std::as_const(dropped)) names.append(Shown(entries[i]));
  return names;
}

QString DroppedEntriesText(const QString& archive, const QStringList& dropped) {
  QStringList shown;
  for (const QString& name : dropped.mid(0, kNamesShown)) shown.append(u'"' + name + u'"');
  QString text = QCoreApplication::translate(
                     "unitmain",
                     "La copia \"%1\" tiene entradas que no se pueden restaurar tal como se llaman "
                     "(nombres absolutos, que salen de la carpeta o vacíos, enlaces, archivos especiales, "
                     "nombres repetidos, nombres que solo se diferencian en mayúsculas y minúsculas en una "
                     "carpeta que no las distingue, o rutas demasiado largas o con demasiadas carpetas): %2")
                     .arg(QFileInfo(archive).fileName(), shown.join(QStringLiteral(", ")));
  if (dropped.size() > kNamesShown)
    text += QCoreApplication::translate("unitmain", " y %1 más").arg(dropped.size() - kNamesShown);
  text += QCoreApplication::translate("unitmain", " (%1 en total)").arg(dropped.size());
  return text + u'.';
}

void RefuseDroppedEntries(const QString& archive, const QList<ZipEntry>& entries, const QString& saveFolder) {
  const QStringList dropped = DroppedEntries(entries, RestoreTargetOf(saveFolder));
  if (!dropped.isEmpty()) throw EFileError(DroppedEntriesText(archive, dropped));
}
