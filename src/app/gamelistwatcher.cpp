#include "app/gamelistwatcher.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "engine/gamelistreload.h"
#include "engine/gameliststore.h"

namespace {
QString Stamp(const QString& file) {
  const QFileInfo info(file);
  if (!info.exists()) return QString();
  return QString::number(info.size()) + u'|' +
         QString::number(info.lastModified().toMSecsSinceEpoch());
}
}  // namespace

GameListWatcher::GameListWatcher(AppState& State, std::function<void()> Reloaded, QObject* parent)
    : QObject(parent),
      state(State),
      reloaded(std::move(Reloaded)),
      watcher(new QFileSystemWatcher(this)),
      settle(new QTimer(this)),
      file(GameListFilePath(State.Config)) {
  // A writer replaces the file by renaming a new one over it: the folder tells of that, and a
  // short pause lets a burst of writes end before the list is read.
  settle->setSingleShot(true);
  settle->setInterval(250);
  connect(settle, &QTimer::timeout, this, [this] { Reload(); });
  connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { settle->start(); });
  connect(watcher, &QFileSystemWatcher::fileChanged, this, [this] { settle->start(); });
  seen = Stamp(file);
  Arm();
}

void GameListWatcher::Arm() {
  if (file.isEmpty()) return;
  const QString folder = QFileInfo(file).absolutePath();
  if (QFileInfo(folder).isDir() && !watcher->directories().contains(folder)) watcher->addPath(folder);
  if (QFileInfo::exists(file) && !watcher->files().contains(file)) watcher->addPath(file);
}

void GameListWatcher::Reload() {
  Arm();
  const QString now = Stamp(file);
  if (now == seen) return;  // another file of the folder changed
  // A job, a sweep's question or a dialog holds games by their position in the list: the list is
  // read once they are over.
  if (state.Working || state.Sweeping || state.Closing || QApplication::activeModalWidget()) {
    if (!state.Closing) settle->start(1000);
    return;
  }
  seen = now;
  ReloadGameList(state);
  if (reloaded) reloaded();
}
