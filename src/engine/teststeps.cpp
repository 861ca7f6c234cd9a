#include "engine/teststeps.h"

#include <utility>

namespace {
std::function<void(const char*)>& hook() {
  static std::function<void(const char*)> h;
  return h;
}
}  // namespace

void ReachedStep(const char* step) {
  if (hook()) hook()(step);
}

void SetStepHookForTesting(std::function<void(const char* step)> h) { hook() = std::move(h); }
