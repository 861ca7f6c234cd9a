// The program's icon lists every drawing it has and draws, on demand, the closest one that is not
// smaller than asked for, scaled down to fit.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "app/pictures.h"
#include "support/picturecompare.h"

namespace {

TEST(ProgramIconTest, DrawsTheClosestPictureOfEachSize) {
  const QIcon icon = ProgramIcon();
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{32, 32}, {64, 64}, {128, 128}, {256, 256}, {306, 306}, {612, 612}}));
  const struct {
    int asked, drawn;
  } cases[] = {{16, 16}, {32, 32}, {48, 48}, {128, 128}, {300, 300}, {612, 612}, {1000, 612}};
  for (const auto& c : cases) {
    const QSize asked(c.asked, c.asked);
    EXPECT_EQ(icon.actualSize(asked), QSize(c.drawn, c.drawn)) << c.asked;
    const QImage drawn = icon.pixmap(asked, 1.0).toImage();
    EXPECT_EQ(drawn.size(), QSize(c.drawn, c.drawn)) << c.asked;
    EXPECT_GT(drawn.pixelColor(c.drawn / 2, c.drawn / 2).alpha(), 0) << c.asked << ": a picture, not a blank";
  }
  // The sizes drawn by hand are shown as drawn, not shrunk from a larger drawing.
  for (const QString& file : {PictureIcon, PictureIconLarge, PictureProgram}) {
    const QImage drawing(file);
    EXPECT_TRUE(SamePicture(icon.pixmap(drawing.size(), 1.0).toImage(), drawing)) << file.toStdString();
  }
  // For a scale of 2, the drawing twice as large, taking the same room.
  const QPixmap sharp = icon.pixmap(QSize(32, 32), 2.0);
  EXPECT_EQ(sharp.size(), QSize(64, 64));
  EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(32, 32));
  // A greyed variant for a disabled window, drawn by the style.
  EXPECT_FALSE(SamePicture(icon.pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage(),
                           icon.pixmap(QSize(32, 32), 1.0).toImage()));
}

}  // namespace
