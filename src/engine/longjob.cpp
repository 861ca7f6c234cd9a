#include "engine/longjob.h"

#include "engine/gameliststore.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>

#include "common/errors.h"

namespace {
std::function<void()>& gate() {
  static std::function<void()> g;
  return g;
}

// What the worker and the waiting thread share; it outlives a wake-up still queued.
struct Shared {
  std::atomic<int> percent{0};
  std::atomic<bool> finished{false};
  std::exception_ptr error;
};

// Wakes the application's thread out of its wait for events.
void Wake() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] {}, Qt::QueuedConnection);
}
}  // namespace

QString rsJobAlreadyRunning() {
  return QCoreApplication::translate("unitmain",
                                     "Sorvane está guardando o recuperando otra copia. Vuelve a intentarlo "
                                     "cuando termine.");
}

void SetLongJobGateForTesting(std::function<void()> Gate) { gate() = std::move(Gate); }

void RunLongJob(AppState& State, TStatus Kind, const LongJobWork& Work) {
  // The poll and the sweep return while a job runs; a command given from a window that stayed
  // open meanwhile (a restore from the manage-games dialog, an undo) is refused with a message:
  // two jobs must never share the game list or a save folder.
  if (State.Working) throw EFileError(rsJobAlreadyRunning());
  State.Working = true;
  const auto ended = qScopeGuard([&] {
    State.Working = false;
    if (State.ShowJob) State.ShowJob(Kind, -1);
  });
  if (State.ShowJob) State.ShowJob(Kind, 0);

  auto shared = std::make_shared<Shared>();
  const ZipProgress progress = [shared](qint64 done, qint64 total) {
    const int percent = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 0;
    if (shared->percent.exchange(percent, std::memory_order_relaxed) != percent) Wake();
  };
  const std::function<void()> hold = gate();
  std::thread worker([&Work, shared, progress, hold] {
    try {
      if (hold) hold();
      Work(progress);
    } catch (...) {
      shared->error = std::current_exception();
    }
    shared->finished.store(true);
    Wake();
  });

  QCoreApplication* app = QCoreApplication::instance();
  const bool handleEvents = app && QThread::currentThread() == app->thread();
  int shown = 0;
  while (handleEvents && !shared->finished.load()) {
    // A wake-up posted before the wait began is still in the queue, so none is missed.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const int percent = shared->percent.load(std::memory_order_relaxed);
    if (percent != shown && State.ShowJob) State.ShowJob(Kind, percent);
    shown = percent;
  }
  worker.join();
  if (shared->error) std::rethrow_exception(shared->error);
  // The last step may have come with the end, after the loop's last look.
  if (State.ShowJob && shared->percent.load() != shown) State.ShowJob(Kind, shared->percent.load());
}

qint32 GameAfterJob(const AppState& State, qint32 GameIndex, const RGameList& Game) {
  if (!Game.Id.isEmpty()) {
    const qint32 i = GameIndexById(State.GameList, Game.Id);
    return i >= 0 && State.GameList[i].Process == Game.Process && State.GameList[i].SaveFolder == Game.SaveFolder
               ? i
               : -1;
  }
  const auto same = [&](const RGameList& g) {
    return g.Process == Game.Process && g.SaveFolder == Game.SaveFolder;
  };
  if (GameIndex >= 0 && GameIndex < State.GameList.size() && same(State.GameList[GameIndex]))
    return GameIndex;
  for (qint32 i = 0; i < State.GameList.size(); ++i)
    if (same(State.GameList[i])) return i;
  return -1;
}
