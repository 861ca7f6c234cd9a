// Small files that deflate cannot shrink go in stored without a deflate pass; anything with
// room for Huffman codes or with repeats still goes through deflate.
#include "engine/zip/nothingtogain.h"

#include <gtest/gtest.h>

#include "ziptools.h"

namespace {

TEST(NothingToGainTest, OnlyDataWithoutSkewOrRepeatsIsLeftUndeflated) {
  const QByteArray noise = RandomBytes(1024, 5);
  QByteArray halfZero = RandomBytes(4096, 6);
  for (qsizetype i = 0; i < halfZero.size(); i += 2) halfZero[i] = 0;
  QByteArray repeatedAtOddDistance = RandomBytes(1021, 8).repeated(4);
  struct Case {
    const char* label;
    QByteArray data;
    bool nothing;
  } cases[] = {
      {"random", RandomBytes(4096, 3), true},
      {"random, large", RandomBytes(300000, 4), true},
      {"text", TextBytes(4096), false},
      {"random block repeated", noise.repeated(4), false},
      {"random block repeated at an odd distance", repeatedAtOddDistance, false},
      {"every other byte zero", halfZero, false},
      {"too small to judge", RandomBytes(40, 7), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(NothingToGain(c.data.constData(), c.data.size()), c.nothing);
  }
}

}  // namespace
