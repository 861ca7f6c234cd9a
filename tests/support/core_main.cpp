#include <gtest/gtest.h>

#include "support/offline.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  KeepTestsOffline();
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
