#pragma once
// What sorvane's exit code says; scripts rely on these values.
enum ExitCode : int {
  ExitDone = 0,
  ExitFailed = 1,    // the work was tried and failed, or there was nothing to work on
  ExitUsage = 2,     // the command line is wrong, or names no game or archive
  ExitRefused = 3,   // declined at a question, refused without a terminal, or refused by a rule
};

// The code for several games' results: a failure outweighs a refusal, which outweighs success.
inline int WorseExit(int a, int b) {
  const auto rank = [](int c) { return c == ExitFailed ? 3 : c == ExitUsage ? 2 : c == ExitRefused ? 1 : 0; };
  return rank(a) >= rank(b) ? a : b;
}
