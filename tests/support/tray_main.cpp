#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "support/offline.h"
#include "support/privatedesktop.h"
#include "widgets/guardedapplication.h"

// The tray tests run on a desktop of their own (an X server, a session bus and a tray watcher),
// set up before the application object so that Qt finds the tray when it first looks.
int main(int argc, char** argv) {
  KeepTestsOffline();
  testing::InitGoogleTest(&argc, argv);
  std::optional<PrivateDesktop> desktop;
  if (testing::GTEST_FLAG(list_tests)) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // listing needs no desktop
  } else {
    try {
      desktop.emplace(SORVANE_TEST_BIN_DIR "/sni_watcher");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "no private desktop: %s\n", e.what());
      return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Full-colour pictures, whatever desktop the tests are started from.
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  GuardedApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
