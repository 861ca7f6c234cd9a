// The tray pictures as panels show them: every state has its own picture at 16, 22 and 24 px,
// and each reads on a light and on a dark panel.
#include "app/trayicons.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSet>
#include <cmath>

namespace {

double Luminance(QColor c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether the picture reads on a panel of this colour: of its covered pixels, laid over the
// panel, enough stand out at 3:1 or more (the minimum for graphics), and they span nearly the
// whole shape, so that its outline or fill shows and not only a mark inside it.
bool ReadsOn(const QImage& picture, QColor panel) {
  int covered = 0, standing = 0;
  QRect shape, visible;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.alphaF() < 0.5) continue;
      ++covered;
      shape |= QRect(x, y, 1, 1);
      const double a = c.alphaF();
      const QColor over =
          QColor::fromRgbF(c.redF() * a + panel.redF() * (1 - a), c.greenF() * a + panel.greenF() * (1 - a),
                           c.blueF() * a + panel.blueF() * (1 - a));
      if (Contrast(over, panel) < 3.0) continue;
      ++standing;
      visible |= QRect(x, y, 1, 1);
    }
  }
  return standing * 6 >= covered && visible.width() * 4 >= shape.width() * 3 &&
         visible.height() * 4 >= shape.height() * 3;
}

const TTrayState kStates[] = {TTrayState::Stopped, TTrayState::Idle, TTrayState::BackingUp,
                              TTrayState::Restoring, TTrayState::Question};

TEST(TrayIcons, EachStateHasItsOwnPictureThatReadsOnLightAndDarkPanels) {
  const QColor light(0xf0, 0xf0, 0xf0), dark(0x20, 0x20, 0x20);
  for (bool symbolic : {false, true}) {
    for (int size : {16, 22, 24}) {
      QSet<QByteArray> seen;
      for (TTrayState state : kStates) {
        SCOPED_TRACE(testing::Message() << TrayPictureFile(state, symbolic).toStdString() << " at " << size);
        const QImage picture =
            TrayIconFor(state, symbolic).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), QSize(size, size));
        // Fills a good part of its square, so that it is no smudge at panel size.
        int covered = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x) covered += picture.pixelColor(x, y).alpha() >= 128;
        EXPECT_GT(covered, size * size * 2 / 5);
        EXPECT_TRUE(ReadsOn(picture, light));
        EXPECT_TRUE(ReadsOn(picture, dark));
        seen.insert(QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
      }
      EXPECT_EQ(seen.size(), 5);
    }
  }
}

TEST(TrayIcons, GnomeLikeDesktopsGetTheFlatPictures) {
  for (const char* desktop : {"GNOME", "ubuntu:GNOME", "GNOME-Flashback:GNOME", "gnome", "Unity", "Pantheon"})
    EXPECT_TRUE(DesktopWantsSymbolicIcons(QString::fromLatin1(desktop))) << desktop;
  for (const char* desktop : {"", "KDE", "XFCE", "X-Cinnamon", "LXQt"})
    EXPECT_FALSE(DesktopWantsSymbolicIcons(QString::fromLatin1(desktop))) << desktop;
}

}  // namespace
