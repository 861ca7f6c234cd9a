#include "common/datetime.h"

#include <gtest/gtest.h>

TEST(DateTime, EncodesDaysSinceTheEpochWithTheTimeAsFraction) {
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1, 12, 0, 0, 0}), 2.5);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}

TEST(DateTime, DecodeGivesBackEveryFieldToTheMillisecond) {
  const TDateTimeParts cases[] = {{2024, 1, 15, 10, 59, 59, 999}, {2099, 12, 31, 23, 59, 0, 0},
                                  {1899, 12, 29, 6, 0, 0, 0},     {2000, 2, 29, 0, 0, 0, 1}};
  for (const auto& in : cases) {
    const TDateTimeParts out = DecodeDateTime(EncodeDateTime(in));
    EXPECT_EQ(std::tie(in.Year, in.Month, in.Day, in.Hour, in.Minute, in.Second, in.MSec),
              std::tie(out.Year, out.Month, out.Day, out.Hour, out.Minute, out.Second, out.MSec));
  }
}

TEST(DateTime, TheTestClockReplacesNow) {
  SetClockForTesting([] { return 42.5; });
  EXPECT_DOUBLE_EQ(Now(), 42.5);
  SetClockForTesting({});
  EXPECT_GT(Now(), 45000.0);  // after 2023
}
