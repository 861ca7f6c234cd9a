#include <gtest/gtest.h>

#include "support/offline.h"

int main(int argc, char** argv) {
  KeepTestsOffline();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
