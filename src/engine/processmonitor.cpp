#include "engine/processmonitor.h"

#include <QCoreApplication>

#include "engine/backup.h"
#include "engine/processowners.h"
#include "engine/wrapmarker.h"
#include "platform/processes.h"

QString rsNone() { return QCoreApplication::translate("unitmain", "Ninguno"); }

QSet<QString> RunningProcessSet() {
  const std::vector<std::string> names = platform::RunningProcessNames();
  QSet<QString> set;
  set.reserve(qsizetype(names.size()));
  for (const std::string& name : names) set.insert(QString::fromUtf8(name).toCaseFolded());
  return set;
}

bool IsProcessRunning(const QSet<QString>& Running, const QString& Process) {
  if (Process.contains(u'/') || Process.contains(u'\\')) return false;
  return Running.contains(Process.toCaseFolded());
}

QString CheckRunning(AppState& State) {
  // A backup or a restore is still running: the next poll sees what this one would have.
  if (State.Working) return ShowRunningGames(State);
  const QSet<QString> running = RunningProcessSet();
  QList<bool> shared = GamesSharingEarlierProcess(State.GameList);
  for (qsizetype i = 0; i < State.GameList.size(); ++i) {
    RGameList& game = State.GameList[i];
    // A later game under the first one's process would pack its own folder into the first one's
    // archives. (A backup runs events: the list may have changed under us.)
    if (shared.size() != State.GameList.size()) shared = GamesSharingEarlierProcess(State.GameList);
    if (shared[i]) {
      game.Running = false;
      continue;
    }
    const bool found = IsProcessRunning(running, game.Process);
    // `sorvane wrap` runs it and backs it up when it ends: one backup for the session.
    if ((found || game.Running) && WrappedElsewhere(State.Config, game.Process)) {
      game.Running = false;
      continue;
    }
    if (found)
      game.Running = game.Enabled;
    else if (game.Running)
      BackupGame(State, qint32(i));
  }
  return ShowRunningGames(State);
}

QString ShowRunningGames(const AppState& State) {
  QString text;
  for (const RGameList& game : State.GameList) {
    if (!game.Running) continue;
    if (!text.isEmpty()) text += u',';
    text += u'"' + game.Name + u'"';
  }
  return text.isEmpty() ? rsNone() : text;
}
