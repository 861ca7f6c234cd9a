#pragma once
// Runs the program's event loop under a watchdog, for tests of how the program ends.
#include <QCoreApplication>
#include <QTimer>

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
