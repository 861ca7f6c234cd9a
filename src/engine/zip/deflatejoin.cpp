#include "engine/zip/deflatejoin.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace deflatejoin {

namespace {

// libdeflate has neither a preset dictionary nor a flush, so the final block of each piece is
// found by walking the blocks: every symbol is decoded (to find where a block ends) but nothing
// is produced, which costs a small part of what compressing the piece did.

constexpr int kMaxBits = 15;
constexpr int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

class Bits {
 public:
  Bits(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  // The next n (<= 16) bits, least significant first; zeros past the end (caught by Overrun).
  std::uint32_t Peek(int n) const {
    std::size_t byte = pos_ >> 3;
    std::uint64_t window = 0;
    if (byte + 8 <= size_) {
      std::memcpy(&window, data_ + byte, 8);  // little-endian machines only (x86, ARM)
    } else {
      for (std::size_t i = 0; byte + i < size_ && i < 8; ++i)
        window |= std::uint64_t(data_[byte + i]) << (8 * i);
    }
    return std::uint32_t(window >> (pos_ & 7)) & ((1u << n) - 1);
  }
  std::uint32_t Take(int n) {
    std::uint32_t v = Peek(n);
    pos_ += std::size_t(n);
    return v;
  }
  void Skip(std::size_t n) { pos_ += n; }
  void AlignToByte() { pos_ = (pos_ + 7) & ~std::size_t(7); }
  std::size_t Position() const { return pos_; }
  bool Overrun() const { return pos_ > size_ * 8; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A canonical Huffman code as a table indexed by the next 15 bits: symbol << 4 | code length
// (0: no code starts with these bits).
class Code {
 public:
  bool Build(const std::uint8_t* lengths, int count) {
    int perLength[kMaxBits + 1] = {};
    for (int i = 0; i < count; ++i) ++perLength[lengths[i]];
    perLength[0] = 0;
    int next[kMaxBits + 1] = {};
    int code = 0, left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
      code = (code + perLength[len - 1]) << 1;
      next[len] = code;
      left = (left << 1) - perLength[len];
      if (left < 0) return false;  // oversubscribed
    }
    table_.fill(0);
    for (int symbol = 0; symbol < count; ++symbol) {
      const int len = lengths[symbol];
      if (len == 0) continue;
      std::uint32_t reversed = 0;
      for (int b = 0, c = next[len]++; b < len; ++b) reversed |= std::uint32_t((c >> (len - 1 - b)) & 1) << b;
      for (std::uint32_t at = reversed; at < table_.size(); at += 1u << len)
        table_[at] = std::uint16_t((symbol << 4) | len);
    }
    return true;
  }
  // The next symbol, or -1 for bits that start no code.
  int Decode(Bits& bits) const {
    const std::uint16_t e = table_[bits.Peek(kMaxBits)];
    if ((e & 15) == 0) return -1;
    bits.Skip(e & 15);
    return e >> 4;
  }

 private:
  std::array<std::uint16_t, 1 << kMaxBits> table_{};
};

struct Codes {
  Code literals, distances, lengths;
};

bool ReadDynamicCodes(Bits& bits, Codes& codes) {
  const int nLiterals = int(bits.Take(5)) + 257, nDistances = int(bits.Take(5)) + 1;
  const int nLengthCodes = int(bits.Take(4)) + 4;
  if (nLiterals > 286 || nDistances > 30) return false;
  std::uint8_t lengthLengths[19] = {};
  for (int i = 0; i < nLengthCodes; ++i) lengthLengths[kCodeLengthOrder[i]] = std::uint8_t(bits.Take(3));
  if (!codes.lengths.Build(lengthLengths, 19)) return false;
  std::uint8_t lengths[286 + 30] = {};
  for (int i = 0; i < nLiterals + nDistances;) {
    const int symbol = codes.lengths.Decode(bits);
    if (symbol < 0 || bits.Overrun()) return false;
    if (symbol < 16) {
      lengths[i++] = std::uint8_t(symbol);
      continue;
    }
    int repeat = 0;
    std::uint8_t value = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + int(bits.Take(2));
    } else if (symbol == 17) {
      repeat = 3 + int(bits.Take(3));
    } else {
      repeat = 11 + int(bits.Take(7));
    }
    if (i + repeat > nLiterals + nDistances) return false;
    while (repeat-- > 0) lengths[i++] = value;
  }
  if (lengths[256] == 0) return false;  // no end of block
  return codes.literals.Build(lengths, nLiterals) && codes.distances.Build(lengths + nLiterals, nDistances);
}

const Codes& FixedCodes() {
  static const Codes fixed = [] {
    Codes c;
    std::uint8_t lengths[288 + 30];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    std::memset(lengths + 288, 5, 30);
    c.literals.Build(lengths, 288);
    c.distances.Build(lengths + 288, 30);
    return c;
  }();
  return fixed;
}

// Walks the symbols of one Huffman-coded block up to its end-of-block code.
bool SkipSymbols(Bits& bits, const Codes& codes) {
  for (;;) {
    const int symbol = codes.literals.Decode(bits);
    if (symbol < 0 || bits.Overrun()) return false;
    if (symbol < 256) continue;
    if (symbol == 256) return true;
    if (symbol > 285) return false;
    bits.Skip(std::size_t(kLenExtra[symbol - 257]));
    const int distance = codes.distances.Decode(bits);
    if (distance < 0 || distance > 29) return false;
    bits.Skip(std::size_t(kDistExtra[distance]));
  }
}

}  // namespace

std::size_t EndForJoining(unsigned char* data, std::size_t size, std::size_t capacity) {
  if (capacity < size + kJoinSlack) return 0;
  Bits bits(data, size);
  thread_local Codes dynamic;
  for (;;) {
    const std::size_t blockStart = bits.Position();
    const bool final = bits.Take(1) != 0;
    const std::uint32_t type = bits.Take(2);
    if (type == 0) {
      bits.AlignToByte();
      const std::uint32_t len = bits.Take(16), nlen = bits.Take(16);
      if ((len ^ 0xffff) != nlen) return 0;
      bits.Skip(std::size_t(len) * 8);
    } else if (type == 1) {
      if (!SkipSymbols(bits, FixedCodes())) return 0;
    } else if (type == 2) {
      if (!ReadDynamicCodes(bits, dynamic) || !SkipSymbols(bits, dynamic)) return 0;
    } else {
      return 0;
    }
    if (bits.Overrun()) return 0;
    if (!final) continue;
    data[blockStart >> 3] &= static_cast<unsigned char>(~(1u << (blockStart & 7)));
    // An empty stored block: three zero header bits, zeros up to the byte boundary, then LEN 0
    // and NLEN 0xffff.
    const std::size_t end = bits.Position();
    std::size_t at = end >> 3;
    if (end & 7) data[at] &= static_cast<unsigned char>((1u << (end & 7)) - 1);
    std::size_t headerEnd = end + 3;
    std::size_t next = (headerEnd + 7) >> 3;
    for (std::size_t i = (end & 7) ? at + 1 : at; i < next; ++i) data[i] = 0;
    const unsigned char marker[4] = {0x00, 0x00, 0xff, 0xff};
    std::memcpy(data + next, marker, 4);
    return next + 4;
  }
}

}  // namespace deflatejoin
