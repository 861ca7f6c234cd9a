#pragma once
// Named points in long file operations (an archive being written, a folder being swapped) where
// tests can stop the program hard, to show that an interruption at any of them loses nothing.
#include <functional>

// Calls the hook set for testing, if any, with the step's name. Does nothing in the program.
void ReachedStep(const char* step);

void SetStepHookForTesting(std::function<void(const char* step)> hook);
