#pragma once
// Follows the game list file while the main window runs: when another program (the sorvane
// command line) writes it, the list is read again and shown. The engine also reads it again itself
// before it judges or acts on a game; this keeps what the window shows current.
#include <QObject>
#include <QString>
#include <functional>

#include "engine/appstate.h"

class QFileSystemWatcher;
class QTimer;

class GameListWatcher : public QObject {
 public:
  // Watches the list of State's data folder; Reloaded runs after each reading that changed it.
  GameListWatcher(AppState& State, std::function<void()> Reloaded, QObject* parent);

 private:
  void Arm();
  void Reload();

  AppState& state;
  std::function<void()> reloaded;
  QFileSystemWatcher* watcher;
  QTimer* settle;
  QString file;
};
