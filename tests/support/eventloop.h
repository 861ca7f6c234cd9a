#pragma once
// Runs the program's event loop under a watchdog, for tests of how the program ends, or until a
// condition holds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "widgets/shutdown.h"

// True when the loop ended by itself within watchdogMs; false when the watchdog had to end it.
inline bool LoopEndsByItself(int watchdogMs = 5000) {
  bool watchdogFired = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    watchdogFired = true;
    QCoreApplication::exit(1);
  });
  watchdog.start(watchdogMs);
  Shutdown::RunEventLoop();
  return !watchdogFired;
}

// Runs the event loop until condition holds or ms have passed; whether it holds.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}
