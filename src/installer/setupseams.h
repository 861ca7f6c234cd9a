#pragma once
// What tests may change in SorvaneSetup.
#include <chrono>

namespace SetupSeams {

// The pause after each reported step, so that the user can read it. Tests shorten it.
inline std::chrono::milliseconds StepPause{1000};

}  // namespace SetupSeams
