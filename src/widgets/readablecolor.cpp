#include "widgets/readablecolor.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {
double Luminance(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const QColor rgb = c.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background, double minimum) {
  if (ContrastRatio(wanted, background) >= minimum) return wanted;
  // Towards whichever end, black or white, stands further from the background.
  const bool darker = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background);
  const QColor hsl = wanted.toHsl();
  QColor best = darker ? QColor(Qt::black) : QColor(Qt::white);
  for (int step = 1; step <= 100; ++step) {
    const double l = darker ? hsl.lightnessF() * (1.0 - step / 100.0)
                            : hsl.lightnessF() + (1.0 - hsl.lightnessF()) * step / 100.0;
    const QColor c = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l).toRgb();
    if (ContrastRatio(c, background) >= minimum) {
      best = c;
      break;
    }
  }
  return best;
}

QColor LinkColor(const QPalette& palette) {
  return ReadableOn(palette.color(QPalette::Active, QPalette::Link),
                    palette.color(QPalette::Active, QPalette::Window));
}

QColor WarningColor(const QPalette& palette) {
  return ReadableOn(QColor(0xe0, 0x1b, 0x24), palette.color(QPalette::Active, QPalette::Window));
}

void PaintText(QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(group, QPalette::WindowText, color);
  w->setPalette(p);
}
