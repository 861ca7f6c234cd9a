#include "engine/zip/nothingtogain.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>

namespace {

// Below this, deflate's own try is cheap and its block header outweighs any gain.
constexpr qint64 kSmallest = 64;
constexpr int kHashBits = 12;
constexpr qint64 kWindow = 32 << 10;  // how far back deflate looks
constexpr int kMaxMatch = 258;

std::uint32_t Load32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

bool NothingToGain(const char* data, qint64 size) {
  if (size < kSmallest) return false;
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
  // match's own code. Only every fourth place is remembered, which finds every repeat of seven
  // bytes or more at a quarter of the cost; shorter ones gain too little to matter here.
  constexpr std::int32_t kNever = -(1 << 30);  // beyond the window from anywhere
  std::int32_t last[1 << kHashBits];
  std::fill_n(last, 1 << kHashBits, kNever);
  for (qint64 at = 0; at + 4 <= size;) {
    const std::uint32_t word = Load32(data + at);
    const std::uint32_t h = (word * 2654435761u) >> (32 - kHashBits);
    const qint64 from = last[h];
    if ((at & 3) == 0) last[h] = std::int32_t(at);
    if (at - from > kWindow || at == from || Load32(data + from) != word) {
      ++at;
      continue;
    }
    qint64 length = 4;
    while (length < kMaxMatch && at + length < size && data[from + length] == data[at + length]) ++length;
    gain += double(length - 3);
    if (gain > needed) return false;
    at += length;
  }
  return true;
}
