#pragma once
// What tests may change in SorvaneSetup.
#include <chrono>
#include <string>

namespace SetupSeams {

// The pause after each reported step, so that the user can read it. Tests shorten it.
inline std::chrono::milliseconds StepPause{1000};

// How long an update waits for its window to be on the screen before the steps start anyway.
inline std::chrono::milliseconds ExposeWait{3000};

// How long a removal with the data waits for the user's running Sorvane to end.
inline std::chrono::milliseconds QuitWait{10000};

// What opens the support address in the user's browser, as the user.
inline std::string UrlOpener = "/usr/bin/xdg-open";

}  // namespace SetupSeams
