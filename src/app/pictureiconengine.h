#pragma once
// An icon drawn from picture files that are read when a size is asked for and dropped once drawn.
// Qt's own file icons read every file when it is added and keep each picture for the whole run:
// the program's icon alone, up to its 612 px drawing, would hold two megabytes in a tray program
// that mostly sits idle.
#include <QIconEngine>
#include <QList>
#include <QSize>
#include <QStringList>

class PictureIconEngine : public QIconEngine {
 public:
  // PNG files; only their headers are read here, for their sizes.
  explicit PictureIconEngine(const QStringList& Files);

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
  QString key() const override;
  QIconEngine* clone() const override;
  bool isNull() override;

 private:
  struct Entry {
    QString file;
    QSize size;
  };
  // The smallest picture that covers the size without enlarging, else the largest one.
  const Entry* Best(const QSize& size) const;
  QList<Entry> entries;  // by width, smallest first
};
