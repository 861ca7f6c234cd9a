// The splash window's timers are driven tick by tick through their handlers.
#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QRegion>

#include "app/unitsplash.h"
#include "support/tempenv.h"
#include "ui_unitsplash.h"

namespace {

TEST(SplashTest, FirstTickRoundsTheCornersWithRadius50) {
  TFormSplash splash;
  EXPECT_TRUE(splash.mask().isEmpty()) << "square until the first tick";
  splash.TimerRoundTimer();
  EXPECT_EQ(splash.TimerRound.interval(), 100);
  const QRegion shape = splash.mask();
  const int last = 336;
  // Near each corner, on the diagonal: 10 px in lies outside the circle of radius 50 around
  // (50,50), 20 px in lies inside; the middle of every edge is kept.
  const struct {
    QPoint p;
    bool shown;
  } cases[] = {
      {{10, 10}, false},
      {{20, 20}, true},
      {{last - 10, 10}, false},
      {{last - 20, 20}, true},
      {{last - 10, last - 10}, false},
      {{last - 20, last - 20}, true},
      {{10, last - 10}, false},
      {{20, last - 20}, true},
      {{0, 168}, true},
      {{168, 0}, true},
      {{last, 168}, true},
      {{168, last}, true},
      {{0, 0}, false},
      {{last, last}, false},
      {{49, 1}, true},
      {{1, 49}, true},
      {{4, 4}, false},
      {{168, 168}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(shape.contains(c.p), c.shown) << c.p.x() << "," << c.p.y();
}

TEST(SplashTest, CloudsDriftLeftOnePixelPerTickUntilTheRightEdgesMeet) {
  TFormSplash splash;
  QLabel* clouds = splash.form()->ImageClouds;
  ASSERT_EQ(clouds->width(), 804);
  splash.TimerRoundTimer();  // rounding only
  EXPECT_EQ(clouds->x(), 0);
  splash.TimerRoundTimer();
  EXPECT_EQ(clouds->x(), -1);
  int moves = 1;
  while (splash.TimerRound.isActive() && moves < 1000) {
    const int before = clouds->x();
    splash.TimerRoundTimer();
    if (clouds->x() != before) {
      EXPECT_EQ(clouds->x(), before - 1);
      ++moves;
    }
  }
  EXPECT_FALSE(splash.TimerRound.isActive());
  EXPECT_EQ(clouds->x(), -467);
  EXPECT_EQ(clouds->x() + clouds->width(), splash.width());
  EXPECT_EQ(moves, 467);
}

TEST(SplashTest, FadeHidesTheLabelAtOnceAndDeletesTheWindowAtTheEnd) {
  QPointer<TFormSplash> splash = new TFormSplash;
  splash->show();
  EXPECT_FALSE(splash->Timer.isActive());
  splash->FadeOut();
  EXPECT_TRUE(splash->form()->LabelStarting->isHidden());
  EXPECT_TRUE(splash->Timer.isActive());
  EXPECT_EQ(splash->Timer.interval(), 25);
  for (int i = 0; i < 63; ++i) splash->TimerTimer();
  EXPECT_EQ(splash->AlphaBlendValue(), 3);
  EXPECT_NEAR(splash->windowOpacity(), 3 / 255.0, 0.01);
  EXPECT_TRUE(splash->isVisible());
  splash->TimerTimer();  // the 64th tick ends it
  ASSERT_FALSE(splash.isNull()) << "deleted only once the queued events are handled";
  EXPECT_FALSE(splash->isVisible());
  EXPECT_FALSE(splash->Timer.isActive());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(splash.isNull());
}

TEST(SplashTest, RoundEdgesFollowsTheRadiusGiven) {
  QWidget w;
  w.resize(200, 100);
  TFormSplash::RoundEdgesControl(&w, 40);  // corners of 20 px
  const QRegion shape = w.mask();
  EXPECT_FALSE(shape.contains(QPoint(3, 3)));
  EXPECT_TRUE(shape.contains(QPoint(8, 8)));
  EXPECT_FALSE(shape.contains(QPoint(196, 96)));
  EXPECT_TRUE(shape.contains(QPoint(191, 91)));
  EXPECT_TRUE(shape.contains(QPoint(100, 0)));
}

}  // namespace
