#include <gtest/gtest.h>

#include "support/offline.h"

#include "widgets/guardedapplication.h"

int main(int argc, char** argv) {
  KeepTestsOffline();
  // Widget tests never need a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  GuardedApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
