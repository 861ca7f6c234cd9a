// Pictures that went through a QPixmap, a painter or a scaler are compared within a tolerance:
// Qt picks its premultiply routines by processor features at run time, and their rounding may move
// a channel by one. Anything more is a different picture.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

inline testing::AssertionResult SamePicture(const QImage& actual, const QImage& expected, int tolerance = 1) {
  if (actual.size() != expected.size())
    return testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", expected "
                                       << expected.width() << "x" << expected.height();
  const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
  const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
  int worst = 0, wx = 0, wy = 0, differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pe = reinterpret_cast<const QRgb*>(e.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const int d = std::max({std::abs(qRed(pa[x]) - qRed(pe[x])), std::abs(qGreen(pa[x]) - qGreen(pe[x])),
                              std::abs(qBlue(pa[x]) - qBlue(pe[x])), std::abs(qAlpha(pa[x]) - qAlpha(pe[x]))});
      if (d > tolerance) ++differing;
      if (d > worst) worst = d, wx = x, wy = y;
    }
  }
  if (differing == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << differing << " pixels differ by more than " << tolerance
                                     << "; the most (" << worst << ") at " << wx << "," << wy;
}
