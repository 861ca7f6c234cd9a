// Draws Sorvane's own pictures into resources/pictures. The PNGs are committed; run this again only
// to change a picture:
//   g++ -std=c++20 -fPIC resources/draw/drawpictures.cpp $(pkg-config --cflags --libs Qt6Gui) \
//       -o /tmp/drawpictures && QT_QPA_PLATFORM=offscreen /tmp/drawpictures resources/pictures
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>

namespace {

// Every picture is drawn in its 1x coordinates and comes in two sizes: k = 1 and k = 2 (the
// "@2x" file that Qt picks on a screen scaled by 2).
qreal k = 1;

QImage blank(int w, int h) {
  QImage img(qRound(w * k), qRound(h * k), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// A painter on img that draws in 1x coordinates.
struct Canvas : QPainter {
  explicit Canvas(QImage* img) : QPainter(img) {
    scale(k, k);
    setRenderHint(QPainter::Antialiasing);
  }
};

// A cloud outline in a w x h box: a flat base with three bumps, the middle one tallest.
QPainterPath cloudPath(QRectF box) {
  const qreal w = box.width(), h = box.height();
  QPainterPath p;
  p.setFillRule(Qt::WindingFill);
  p.addRoundedRect(QRectF(box.left(), box.top() + h * 0.45, w, h * 0.55), h * 0.27, h * 0.27);
  p.addEllipse(QRectF(box.left() + w * 0.10, box.top() + h * 0.28, w * 0.38, h * 0.55));
  p.addEllipse(QRectF(box.left() + w * 0.30, box.top(), w * 0.46, h * 0.72));
  p.addEllipse(QRectF(box.left() + w * 0.58, box.top() + h * 0.25, w * 0.32, h * 0.50));
  return p.simplified();
}

void softCloud(QPainter& g, QRectF box, qreal alpha) {
  QLinearGradient shade(box.topLeft(), box.bottomLeft());
  shade.setColorAt(0, QColor(255, 255, 255, int(255 * alpha)));
  shade.setColorAt(1, QColor(214, 228, 242, int(255 * alpha)));
  g.setPen(Qt::NoPen);
  g.setBrush(shade);
  g.drawPath(cloudPath(box));
}

// The splash background: a morning sky, wider than the window so that it can drift.
QImage clouds() {
  QImage img = blank(804, 337);
  Canvas g(&img);
  QLinearGradient sky(0, 0, 0, 337);
  sky.setColorAt(0, QColor(38, 110, 190));
  sky.setColorAt(0.65, QColor(118, 176, 232));
  sky.setColorAt(1, QColor(196, 226, 250));
  g.fillRect(img.rect(), sky);
  QRandomGenerator rng(20260101);
  for (int layer = 0; layer < 3; ++layer) {
    const qreal scale = 0.6 + 0.35 * layer, alpha = 0.45 + 0.25 * layer;
    for (int i = 0; i < 7; ++i) {
      const qreal w = (120 + rng.bounded(110)) * scale, h = w * 0.45;
      const qreal x = rng.bounded(804 + 100) - 80, y = 20 + layer * 70 + rng.bounded(120);
      softCloud(g, QRectF(x, y, w, h), alpha);
    }
  }
  return img;
}

// The program's sign: a white cloud holding a blue save disk with a circular arrow.
void drawSign(QPainter& g, qreal s) {
  g.save();
  g.scale(s / 306.0, s / 306.0);
  g.setRenderHint(QPainter::Antialiasing);
  // Cloud with a soft drop shadow.
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0, 40, 90, 60));
  g.drawPath(cloudPath(QRectF(14, 62, 286, 176)));
  QLinearGradient body(0, 50, 0, 236);
  body.setColorAt(0, QColor(255, 255, 255));
  body.setColorAt(1, QColor(220, 234, 248));
  g.setBrush(body);
  g.setPen(QPen(QColor(40, 96, 160), 6));
  g.drawPath(cloudPath(QRectF(8, 52, 286, 176)));
  // Save disk.
  const QRectF disk(104, 104, 96, 96);
  QPainterPath d;
  d.moveTo(disk.left() + 8, disk.top());
  d.lineTo(disk.right() - 18, disk.top());
  d.lineTo(disk.right(), disk.top() + 18);
  d.lineTo(disk.right(), disk.bottom() - 8);
  d.quadTo(disk.right(), disk.bottom(), disk.right() - 8, disk.bottom());
  d.lineTo(disk.left() + 8, disk.bottom());
  d.quadTo(disk.left(), disk.bottom(), disk.left(), disk.bottom() - 8);
  d.lineTo(disk.left(), disk.top() + 8);
  d.quadTo(disk.left(), disk.top(), disk.left() + 8, disk.top());
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(30, 90, 170));
  g.drawPath(d);
  g.setBrush(QColor(225, 236, 250));
  g.drawRect(QRectF(disk.left() + 22, disk.top() + 6, 46, 28));
  g.setBrush(QColor(30, 90, 170));
  g.drawRect(QRectF(disk.left() + 52, disk.top() + 10, 10, 20));
  g.setBrush(QColor(245, 248, 252));
  g.drawRoundedRect(QRectF(disk.left() + 14, disk.top() + 50, 68, 40), 4, 4);
  // Circular arrow round the disk: the saves go to the cloud and come back.
  g.setBrush(Qt::NoBrush);
  g.setPen(QPen(QColor(255, 152, 32), 10, Qt::SolidLine, Qt::RoundCap));
  const QRectF ring(84, 84, 136, 136);
  g.drawArc(ring, 30 * 16, 150 * 16);
  g.drawArc(ring, 210 * 16, 150 * 16);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(255, 152, 32));
  auto head = [&](QPointF tip, QPointF back1, QPointF back2) {
    g.drawPolygon(QPolygonF({tip, back1, back2}));
  };
  head(QPointF(211, 106), QPointF(198, 88), QPointF(225, 84));  // end of the upper arc
  head(QPointF(93, 198), QPointF(106, 216), QPointF(79, 220));  // end of the lower arc
  g.restore();
}

QImage sign(int size) {
  QImage img = blank(size, size);
  Canvas g(&img);
  drawSign(g, size);
  return img;
}

// The maker's logo: a bold "T" whose bar is a chevron, on black like the name panel beside it.
QImage makerLogo() {
  QImage img = blank(87, 72);
  Canvas g(&img);
  g.setPen(Qt::NoPen);
  g.setBrush(Qt::black);
  g.drawRoundedRect(QRectF(7, 0, 72, 72), 10, 10);
  QLinearGradient metal(0, 8, 0, 66);
  metal.setColorAt(0, QColor(120, 220, 255));
  metal.setColorAt(1, QColor(0, 110, 200));
  g.setBrush(metal);
  g.drawPolygon(
      QPolygonF({QPointF(13, 14), QPointF(43, 24), QPointF(73, 14), QPointF(73, 26), QPointF(50, 34),
                 QPointF(50, 66), QPointF(36, 66), QPointF(36, 34), QPointF(13, 26)}));
  g.setBrush(QColor(255, 170, 40));
  g.drawEllipse(QRectF(38, 5, 10, 10));
  return img;
}

// Status pictures, 32 x 32: the program's cloud with a sign of what the engine is doing.
QImage status(QColor cloud, const std::function<void(QPainter&)>& mark) {
  QImage img = blank(32, 32);
  Canvas g(&img);
  g.setPen(QPen(cloud.darker(160), 1.5));
  g.setBrush(cloud);
  g.drawPath(cloudPath(QRectF(1, 5, 30, 20)));
  mark(g);
  return img;
}

void arrow(QPainter& g, bool up, QColor c) {
  g.setPen(QPen(c.darker(150), 1));
  g.setBrush(c);
  const qreal x = 22, y0 = up ? 30 : 16, y1 = up ? 16 : 30, d = up ? 1 : -1;
  g.drawPolygon(
      QPolygonF({QPointF(x, y1), QPointF(x + 7, y1 + 7 * d), QPointF(x + 3, y1 + 7 * d), QPointF(x + 3, y0),
                 QPointF(x - 3, y0), QPointF(x - 3, y1 + 7 * d), QPointF(x - 7, y1 + 7 * d)}));
}

// The three cloud services' buttons, 32 x 32: plain pictures of what each one keeps the saves in,
// no service's own mark. A drive, a box, a locked folder.
QImage presetDrive() {
  QImage img = blank(32, 32);
  Canvas g(&img);
  g.setPen(QPen(QColor(40, 70, 110), 1.5));
  g.setBrush(QColor(120, 170, 230));
  g.drawRoundedRect(QRectF(3, 13, 26, 14), 3, 3);
  g.setBrush(QColor(60, 200, 90));
  g.drawEllipse(QRectF(22, 18, 4, 4));
  g.setPen(QPen(QColor(40, 70, 110), 1.2));
  for (int x = 7; x <= 16; x += 3) g.drawLine(QPointF(x, 17), QPointF(x, 23));
  g.setPen(QPen(QColor(90, 120, 160), 1));
  g.setBrush(QColor(250, 252, 255));
  g.drawPath(cloudPath(QRectF(8, 2, 16, 10)));
  return img;
}

QImage presetBox() {
  QImage img = blank(32, 32);
  Canvas g(&img);
  g.setPen(QPen(QColor(110, 70, 30), 1.5));
  g.setBrush(QColor(214, 160, 96));
  g.drawPolygon(QPolygonF({QPointF(4, 13), QPointF(28, 13), QPointF(26, 29), QPointF(6, 29)}));
  g.setBrush(QColor(236, 190, 130));
  g.drawPolygon(QPolygonF({QPointF(4, 13), QPointF(1, 8), QPointF(13, 8), QPointF(16, 13)}));
  g.drawPolygon(QPolygonF({QPointF(28, 13), QPointF(31, 8), QPointF(19, 8), QPointF(16, 13)}));
  g.setPen(QPen(QColor(30, 90, 170), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.drawLine(QPointF(16, 1), QPointF(16, 11));
  g.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(16, 11), QPointF(20, 7)}));
  return img;
}

QImage presetLockedFolder() {
  QImage img = blank(32, 32);
  Canvas g(&img);
  g.setPen(QPen(QColor(130, 30, 30), 1.5));
  g.setBrush(QColor(230, 90, 80));
  g.drawPolygon(QPolygonF(
      {QPointF(2, 7), QPointF(12, 7), QPointF(15, 10), QPointF(30, 10), QPointF(30, 27), QPointF(2, 27)}));
  g.setPen(QPen(QColor(60, 60, 60), 2));
  g.setBrush(Qt::NoBrush);
  g.drawArc(QRectF(12, 12, 8, 9), 0, 180 * 16);
  g.setPen(QPen(QColor(60, 60, 60), 1));
  g.setBrush(QColor(250, 210, 80));
  g.drawRoundedRect(QRectF(10.5, 16.5, 11, 8), 1.5, 1.5);
  return img;
}

bool save(const QImage& img, QString path) {
  if (k != 1) path.insert(path.lastIndexOf('.'), QStringLiteral("@%1x").arg(int(k)));
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  bool ok = true;
  for (k = 1; k <= 2; ++k) {
    ok = ok && save(presetDrive(), out + "/preset-drive.png") && save(presetBox(), out + "/preset-box.png") &&
         save(presetLockedFolder(), out + "/preset-lockedfolder.png");
    ok = ok && save(clouds(), out + "/clouds.png") && save(sign(306), out + "/sorvane.png") &&
         save(sign(32), out + "/sorvane32.png") && save(sign(128), out + "/sorvane128.png") &&
         save(makerLogo(), out + "/tervalon.png");
    const QColor white(250, 252, 255), grey(178, 182, 188);
    ok = ok && save(status(grey,
                           [](QPainter& g) {
                             g.setPen(QPen(QColor(120, 20, 20), 1));
                             g.setBrush(QColor(210, 40, 40));
                             g.drawRoundedRect(QRectF(16, 16, 13, 13), 2, 2);
                           }),
                    out + "/status-stopped.png");
    ok = ok &&
         save(status(white,
                     [](QPainter& g) {
                       g.setPen(QPen(QColor(30, 130, 50), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       g.setBrush(Qt::NoBrush);
                       g.drawPolyline(QPolygonF({QPointF(16, 23), QPointF(20, 27), QPointF(28, 17)}));
                     }),
              out + "/status-idle.png");
    ok = ok && save(status(white,
                           [](QPainter& g) {
                             g.setPen(QPen(QColor(40, 70, 130), 2.5));
                             g.setBrush(QColor(255, 230, 120, 200));
                             g.drawEllipse(QRectF(15, 14, 10, 10));
                             g.setPen(QPen(QColor(40, 70, 130), 3.5, Qt::SolidLine, Qt::RoundCap));
                             g.drawLine(QPointF(24, 23), QPointF(29, 28));
                           }),
                    out + "/status-checking.png");
    ok = ok && save(status(white, [](QPainter& g) { arrow(g, true, QColor(40, 170, 70)); }),
                    out + "/status-backingup.png");
    ok = ok && save(status(white, [](QPainter& g) { arrow(g, false, QColor(240, 140, 20)); }),
                    out + "/status-restoring.png");
  }
  return ok ? 0 : 1;
}
