/*
 * Loads the built-in PNG pictures, as pixmaps decoded at each call or as icons. TransientPicture
 * and PictureReader do not register the resources themselves, so EnsurePictures must have run
 * before them.
 */
#include "app/pictures.h"

#include "app/pictureiconengine.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStringList>
#include <QtGlobal>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays outside the one below.
static void registerPictures() { Q_INIT_RESOURCE(sorvane); }

namespace {
QString At2x(QString path) { return path.insert(path.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x")); }
}  // namespace

QPixmap Picture(const QString& path, qreal devicePixelRatio) {
  EnsurePictures();
  if (devicePixelRatio > 1) {
    QPixmap large = TransientPicture(At2x(path));
    if (!large.isNull()) {
      // The ratio is 2 whatever the screen's, since the file has twice the pixels: 64 of them take
      // 32 logical ones, at 1.5 too.
      large.setDevicePixelRatio(2);
      return large;
    }
  }
  return TransientPicture(path);
}

QIcon PictureIcon2x(const QString& path) {
  EnsurePictures();
  QIcon icon;
  icon.addFile(path);
  icon.addFile(At2x(path));
  return icon;
}

QIcon ProgramIcon() {
  EnsurePictures();
  QStringList files;
  for (const QString& path : {PictureIcon, PictureIconLarge, PictureProgram}) files << path << At2x(path);
  return QIcon(new PictureIconEngine(files));
}

void EnsurePictures() {
  // A static's initialiser runs once, so later calls register nothing again.
  static const bool registered = (registerPictures(), true);
  Q_UNUSED(registered);
}

QPixmap TransientPicture(const QString& fileName) {
  QImageReader reader;
  PictureReader(reader, fileName);
  return QPixmap::fromImage(reader.read());
}

void PictureReader(QImageReader& reader, const QString& fileName) {
  reader.setFileName(fileName);
  // Qt's own reader for the format named, without loading every image plug-in to ask it first.
  reader.setFormat("png");
  reader.setAutoDetectImageFormat(false);
}
