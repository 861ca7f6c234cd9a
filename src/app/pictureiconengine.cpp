/*
 * Serves an icon from picture files while keeping only their names and sizes between requests. The
 * constructor reads the sizes and sorts by width, Best chooses an entry for a request, and pixmap
 * decodes that file anew on each call. Painting goes through scaledPixmap to the same path, asking
 * in device pixels.
 */
#include "app/pictureiconengine.h"

#include "app/pictures.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

PictureIconEngine::PictureIconEngine(const QStringList& Files) {
  for (const QString& file : Files) {
    QImageReader reader;
    PictureReader(reader, file);
    const QSize size = reader.size();
    // A file whose header gives no size is left out, so Best cannot choose it.
    if (size.isValid()) entries.append({file, size});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.size.width() < b.size.width(); });
}

const PictureIconEngine::Entry* PictureIconEngine::Best(const QSize& size) const {
  if (entries.isEmpty()) return nullptr;
  // Widths rise along the list, so the first entry that covers both sides is the narrowest that
  // does: of squares of 32, 64 and 128, a request for 48 x 48 takes 64.
  for (const Entry& e : entries)
    if (e.size.width() >= size.width() && e.size.height() >= size.height()) return &e;
  return &entries.last();
}

QSize PictureIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
  const Entry* e = Best(size);
  if (!e) return {};
  // Shrinks but never enlarges: a 64 x 64 picture becomes 32 x 32 for a request of 48 x 32, and
  // stays 64 x 64 for one of 100 x 100.
  return e->size.width() > size.width() || e->size.height() > size.height()
             ? e->size.scaled(size, Qt::KeepAspectRatio)
             : e->size;
}

QPixmap PictureIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) {
  const Entry* e = Best(size);
  if (!e) return {};
  QImageReader reader;
  PictureReader(reader, e->file);
  QImage image = reader.read();
  if (image.width() > size.width() || image.height() > size.height())
    image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPixmap picture = QPixmap::fromImage(std::move(image));
  // The other modes are drawn by the widget style, which needs a QApplication; without one the
  // normal picture is returned.
  if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QStyleOption option;
    option.palette = QApplication::palette();
    picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
  }
  return picture;
}

// The size comes in device pixels, already multiplied by the scale.
QPixmap PictureIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) {
  QPixmap picture = pixmap(size, mode, state);
  picture.setDevicePixelRatio(scale);
  return picture;
}

void PictureIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
  const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  QPixmap picture = scaledPixmap(rect.size() * scale, mode, state, scale);
  const QSizeF drawn = picture.deviceIndependentSize();
  // Centred in logical units: a picture 32 wide in a rectangle 40 wide starts 4 from its left
  // edge.
  const QPointF at(rect.x() + (rect.width() - drawn.width()) / 2, rect.y() + (rect.height() - drawn.height()) / 2);
  painter->drawPixmap(at, picture);
}

QList<QSize> PictureIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
  QList<QSize> sizes;
  for (const Entry& e : entries) sizes.append(e.size);
  return sizes;
}

QString PictureIconEngine::key() const { return QStringLiteral("PictureIconEngine"); }

QIconEngine* PictureIconEngine::clone() const { return new PictureIconEngine(*this); }

bool PictureIconEngine::isNull() { return entries.isEmpty(); }
