#pragma once
// What tests may change in SorvaneSetup.
#include <chrono>

namespace SetupSeams {

// The pause after each reported step, so that the user can read it. Tests shorten it.
inline std::chrono::milliseconds StepPause{1000};

// How long an update waits for its window to be on the screen before the steps start anyway.
inline std::chrono::milliseconds ExposeWait{3000};

}  // namespace SetupSeams
