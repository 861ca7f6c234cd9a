#include "engine/savefiles.h"

#include <QFile>
#include <QSet>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "engine/zip/zipformat.h"
#include "platform/folderfiles.h"
#include "platform/mountpoints.h"
#include "platform/rawfiles.h"

namespace {

using Visit = std::function<void(SaveEntryKind, const QByteArray&, const QByteArray&)>;
using FolderId = std::pair<quint64, quint64>;  // device, inode

[[noreturn]] void CannotRead(const QByteArray& path, const std::string& error) {
  throw EFileError(zipformat::rsCannotRead(QFile::decodeName(path), QString::fromLocal8Bit(error.c_str())));
}

// Also tells each file's size when it was listed (the progress display's total).
using VisitSized = std::function<void(SaveEntryKind, const QByteArray&, const QByteArray&, qint64 size)>;

// Closes a folder's descriptor on every way out.
struct FolderFd {
  int fd = -1;
  ~FolderFd() {
    std::string ignored;
    if (fd >= 0) platform::Close(fd, ignored);
  }
};

void Walk(const QByteArray& folder, const QByteArray& prefix, bool enterLinks, QList<FolderId>& onTheWay,
          const VisitSized& visit, const LinkRules& links, bool split);

// What a walk of one subfolder saw, kept to be told in order once every subfolder is walked.
struct Seen {
  struct Visit {
    SaveEntryKind kind;
    QByteArray relative, path;
    qint64 size;
  };
  std::vector<Visit> visits;
  std::exception_ptr error;
};

// Walks the subfolders on two threads (a listing of many small files waits on the file system
// one name at a time), then tells what each saw in their order, exactly as one walk would; the
// first subfolder in that order that could not be listed fails the walk there.
template <typename Sub>
void WalkSubfoldersOnTwoThreads(const QList<Sub>& folders, const QByteArray& prefix, bool enterLinks,
                                const QList<FolderId>& onTheWay, const VisitSized& visit, const LinkRules& links) {
  std::vector<Seen> seen(size_t(folders.size()));
  std::atomic<qsizetype> next{0};
  const auto work = [&] {
    for (qsizetype i; (i = next++) < folders.size();) {
      const Sub& sub = folders[i];
      Seen& mine = seen[size_t(i)];
      try {
        const QByteArray relative = prefix + sub.name;
        mine.visits.push_back({sub.link ? SaveEntryKind::LinkedFolder : SaveEntryKind::Folder, relative, sub.path, 0});
        if (sub.link && !enterLinks) continue;
        QList<FolderId> way = onTheWay;
        way.append(sub.id);
        Walk(sub.path, relative + '/', enterLinks, way,
             [&](SaveEntryKind kind, const QByteArray& r, const QByteArray& path, qint64 size) {
               mine.visits.push_back({kind, r, path, size});
             },
             links, false);
      } catch (...) {
        mine.error = std::current_exception();
      }
    }
  };
  std::thread helper;
  try {
    helper = std::thread(work);
  } catch (const std::system_error&) {
    // No second thread to be had: this one walks them all.
  }
  work();
  if (helper.joinable()) helper.join();
  for (const Seen& s : seen) {
    for (const Seen::Visit& v : s.visits) visit(v.kind, v.relative, v.path, v.size);
    if (s.error) std::rethrow_exception(s.error);
  }
}

void Walk(const QByteArray& folder, const QByteArray& prefix, bool enterLinks, QList<FolderId>& onTheWay,
          const VisitSized& visit, const LinkRules& links, bool split) {
  // A folder that cannot be listed would silently be missing from the backup, and a restore of
  // that backup on another computer would then delete it there: refuse instead.
  std::vector<std::string> names;
  std::string error;
  // Names are looked at through the folder: a save folder of many small files costs one look
  // per name, not a walk of the whole path.
  FolderFd open{platform::OpenFolder(folder.toStdString(), error)};
  if (open.fd < 0 || !platform::ListFolder(open.fd, names, error)) CannotRead(folder, error);

  struct Sub {
    QByteArray name, path;
    bool link;
    FolderId id;
  };
  QList<Sub> folders;
  const quint64 here = onTheWay.last().first;  // this folder's device
  for (const std::string& n : names) {
    const QByteArray name = QByteArray::fromStdString(n);
    const QByteArray path = folder + '/' + name;
    if (prefix.isEmpty() && name.startsWith(kRestoreWorkPrefix)) continue;  // a restore's own work
    platform::NodeInfo self, target;
    bool mountRoot = false;
    if (!platform::InspectEntryAt(open.fd, n, here, self, mountRoot, error)) CannotRead(path, error);
    // Another file system (or a bind mount of a folder from elsewhere, such as a Wine prefix's
    // "Documents" mounted over from the home) is not the game's, whatever its name.
    if (mountRoot) {
      visit(SaveEntryKind::MountPoint, prefix + name, path, 0);
      continue;
    }
    const bool link = self.type == platform::NodeType::Link;
    // Judged before the link is followed: a step into /proc may not even be looked at.
    if (link && platform::LeadsToSystemFiles(path.toStdString())) {
      visit(SaveEntryKind::SystemLink, prefix + name, path, 0);
      continue;
    }
    target = self;
    if (link && !platform::InspectAt(open.fd, n, true, target, error)) CannotRead(path, error);
    if (target.type == platform::NodeType::File) {
      visit(SaveEntryKind::File, prefix + name, path, target.size);
    } else if (target.type == platform::NodeType::Folder) {
      const FolderId id{target.device, target.inode};
      if (name.startsWith('.') || onTheWay.contains(id))
        visit(SaveEntryKind::LeftOut, prefix + name, path, 0);
      else if (link && !links.Allows(QFile::decodeName(path)))
        visit(SaveEntryKind::RefusedLink, prefix + name, path, 0);
      else
        folders.append({name, path, link, id});
    } else {  // fifos, sockets, devices, dangling links
      visit(SaveEntryKind::LeftOut, prefix + name, path, 0);
    }
  }
  if (split && folders.size() > 1)
    return WalkSubfoldersOnTwoThreads(folders, prefix, enterLinks, onTheWay, visit, links);
  for (const Sub& sub : std::as_const(folders)) {
    const QByteArray relative = prefix + sub.name;
    visit(sub.link ? SaveEntryKind::LinkedFolder : SaveEntryKind::Folder, relative, sub.path, 0);
    if (sub.link && !enterLinks) continue;
    onTheWay.append(sub.id);
    Walk(sub.path, relative + '/', enterLinks, onTheWay, visit, links, split);  // one subfolder: split below
    onTheWay.removeLast();
  }
}

void WalkSized(const QByteArray& saveFolder, bool enterLinks, const VisitSized& visit, const LinkRules& links,
               bool split) {
  platform::NodeInfo root;
  std::string error;
  if (!platform::Inspect(saveFolder.toStdString(), true, root, error)) CannotRead(saveFolder, error);
  if (root.type != platform::NodeType::Folder) return;
  QList<FolderId> onTheWay{{root.device, root.inode}};
  Walk(saveFolder, QByteArray(), enterLinks, onTheWay, visit, links, split);
}

}  // namespace

void WalkSaveFolder(const QByteArray& saveFolder, bool enterLinks, const Visit& visit, const LinkRules& links) {
  WalkSized(
      saveFolder, enterLinks,
      [&](SaveEntryKind kind, const QByteArray& relative, const QByteArray& path, qint64) {
        visit(kind, relative, path);
      },
      links, false);  // callers may act on what they are told as they are told it
}

QList<ZipSource> ListSaveFiles(const QString& saveFolder, const LinkRules& links, LeftOutEntries* leftOut) {
  QList<ZipSource> out;
  if (saveFolder.isEmpty()) return out;
  WalkSized(
      QFile::encodeName(saveFolder), true,
      [&](SaveEntryKind kind, const QByteArray& relative, const QByteArray& path, qint64 size) {
        if (kind == SaveEntryKind::File) {
          out.append(ZipSource(relative, path, size));
        } else if (leftOut) {
          const QString name = QFile::decodeName(relative);
          if (kind == SaveEntryKind::RefusedLink) leftOut->refusedLinks.append(name);
          if (kind == SaveEntryKind::SystemLink) leftOut->systemLinks.append(name);
          if (kind == SaveEntryKind::MountPoint) leftOut->mountPoints.append(name);
        }
      },
      links, std::thread::hardware_concurrency() > 1);
  return out;
}
