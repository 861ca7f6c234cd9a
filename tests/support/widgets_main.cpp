#include <gtest/gtest.h>

#include "support/offline.h"

#include "widgets/guardedapplication.h"
#include "widgets/keydelay.h"

int main(int argc, char** argv) {
  KeepTestsOffline();
  // Widget tests never need a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  GuardedApplication app(argc, argv);
  // Window tests answer questions with keys at once: each reading of this clock is a second
  // later than the one before. The key delay itself is tested with a clock of its own.
  SetKeyDelayClockForTesting([now = qint64(0)]() mutable { return now += UnaskedKeyDelayMs; });
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
