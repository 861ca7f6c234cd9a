#include "app/gamelistwatcher.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "engine/gameliststore.h"

GameListWatcher::GameListWatcher(AppState& State, std::function<void()> Reloaded, QObject* parent)
    : QObject(parent),
      state(State),
      reloaded(std::move(Reloaded)),
      watcher(new QFileSystemWatcher(this)),
      settle(new QTimer(this)),
      file(GameListFilePath(State.Config)) {
  // A writer replaces the file by renaming a new one over it, and on a first run makes the data
  // folder too: every change is followed by watching again what is there now, and a short pause
  // lets a burst of writes end before the list is read.
  settle->setSingleShot(true);
  settle->setInterval(250);
  connect(settle, &QTimer::timeout, this, [this] { Reload(); });
  const auto changed = [this] {
    Arm();
    settle->start();
  };
  connect(watcher, &QFileSystemWatcher::directoryChanged, this, changed);
  connect(watcher, &QFileSystemWatcher::fileChanged, this, changed);
  Arm();
}

void GameListWatcher::Arm() {
  if (file.isEmpty()) return;
  // The list itself, and the nearest folder on its way that exists: the data folder once it is
  // there, else the first of its parents that is (it tells when the next one is made).
  QStringList wanted;
  for (QString folder = QFileInfo(file).absolutePath();;) {
    if (QFileInfo(folder).isDir()) {
      wanted << folder;
      break;
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent == folder) break;
    folder = parent;
  }
  if (QFileInfo::exists(file)) wanted << file;
  // Watched again from scratch: a name renamed over, or a folder made again, is a new inode that
  // the old watch does not see.
  const QStringList watched = watcher->files() + watcher->directories();
  if (!watched.isEmpty()) watcher->removePaths(watched);
  if (!wanted.isEmpty()) watcher->addPaths(wanted);
}

void GameListWatcher::Reload() {
  Arm();
  // A job runs on another thread with the game it was given, and a question or a dialog holds
  // rows of the list as shown: what is shown is read again once they are over. The engine reads
  // the list again itself before it judges or acts, so nothing waits on this.
  if (state.Working || state.Sweeping || state.Closing || QApplication::activeModalWidget()) {
    if (!state.Closing) settle->start(1000);
    return;
  }
  if (RefreshGameList(state) && reloaded) reloaded();
}
