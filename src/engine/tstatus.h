#pragma once
#include <cstdint>

// The engine status; the ordinals index the status pictures.
enum TStatus : std::int32_t { sStopped = 0, sIdle = 1, sChecking = 2, sBackingUp = 3, sRestoring = 4 };
