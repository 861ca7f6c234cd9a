#pragma once
// Timing shared by the benchmarks: wall and CPU time of one call, medians of runs.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <functional>
#include <vector>

namespace benchtiming {

using Clock = std::chrono::steady_clock;

struct Sample {
  double wallMs, cpuMs;
};

inline Sample measure(const std::function<void()>& f) {
  const std::clock_t c0 = std::clock();
  const auto t0 = Clock::now();
  f();
  const auto t1 = Clock::now();
  const std::clock_t c1 = std::clock();
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(),
          1000.0 * double(c1 - c0) / CLOCKS_PER_SEC};
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A line of /proc/self/status in kB: VmHWM (peak resident memory, reset by ResetPeak), VmRSS.
inline long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace benchtiming
