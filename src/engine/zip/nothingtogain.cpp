#include "engine/zip/nothingtogain.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>

namespace {

// Below this, deflate's own try is cheap and its block header outweighs any gain.
constexpr qint64 kSmallest = 64;
constexpr qint64 kLargest = 1 << 30;  // places are kept in 32 bits
constexpr int kHashBits = 13;
constexpr qint64 kWindow = 32 << 10;  // how far back deflate looks
constexpr int kMaxMatch = 258;

std::uint32_t Load32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

bool NothingToGain(const char* data, qint64 size) {
  if (size < kSmallest || size > kLargest) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  // Four counts per value, so that runs of one value do not stall on one counter.
  std::uint32_t counts[4][256] = {};
  qint64 i = 0;
  for (; i + 4 <= size; i += 4) {
    ++counts[0][bytes[i]];
    ++counts[1][bytes[i + 1]];
    ++counts[2][bytes[i + 2]];
    ++counts[3][bytes[i + 3]];
  }
  for (; i < size; ++i) ++counts[0][bytes[i]];
  // What ideal codes for single bytes would save, against what deflate must spend to describe
  // them (about half a byte per value used) and a margin of 1%.
  double bits = 0;
  int used = 0;
  for (int v = 0; v < 256; ++v) {
    const std::uint32_t c = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
    if (c == 0) continue;
    ++used;
    bits += double(c) * std::log2(double(size) / double(c));
  }
  const double needed = used / 2.0 + double(size) / 100.0;
  double gain = double(size) - bits / 8.0;
  if (gain > needed) return false;
  // Repeats within deflate's window: each saves its length less about three bytes for the
  // match's own code. Every place is remembered but only every fourth is looked up, which still
  // finds every repeat of seven bytes or more at a fraction of the branches; shorter ones gain
  // too little to matter here.
  // The table outlives the call (clearing it for every small file would cost as much as the scan):
  // places are stored past a base that moves beyond the window at each call, so an earlier
  // call's places always look too far back to be taken.
  thread_local std::int32_t last[1 << kHashBits] = {};
  thread_local std::int64_t base = 0;
  if (base + size + 2 * kWindow > INT32_MAX) {
    std::fill_n(last, 1 << kHashBits, 0);
    base = 0;
  }
  base += kWindow + 1;
  const std::int64_t b = base;  // kept in registers: the thread-local ones are reloaded
  std::int32_t* const table = last;
  const auto slot = [data, table](qint64 at) -> std::int32_t& {
    return table[(Load32(data + at) * 2654435761u) >> (32 - kHashBits)];
  };
  const auto verdict = [&](bool nothing) {
    base = b + size;
    return nothing;
  };
  qint64 counted = 0;  // bytes before this are already part of a counted repeat
  for (qint64 at = 0; at + 4 <= size;) {
    const std::uint32_t word = Load32(data + at);
    std::int32_t& here = slot(at);
    const qint64 from = qint64(here) - b;
    here = std::int32_t(b + at);
    if (at + 7 < size) {
      slot(at + 1) = std::int32_t(b + at + 1);
      slot(at + 2) = std::int32_t(b + at + 2);
      slot(at + 3) = std::int32_t(b + at + 3);
    }
    if (at - from > kWindow || Load32(data + from) != word) {
      at += 4;
      continue;
    }
    // The repeat may have begun up to three places earlier, between two looked-up places.
    qint64 before = 0;
    while (before < 3 && from - before > 0 && at - before > counted &&
           data[from - before - 1] == data[at - before - 1])
      ++before;
    qint64 length = 4;
    while (length < kMaxMatch && at + length < size && data[from + length] == data[at + length]) ++length;
    gain += double(before + length - 3);
    if (gain > needed) return verdict(false);
    counted = at + length;
    at = (counted + 3) & ~qint64(3);
  }
  return verdict(true);
}
