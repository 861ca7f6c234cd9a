#include "app/pictures.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtGlobal>

static void registerPictures() { Q_INIT_RESOURCE(sorvane); }

namespace {
QString At2x(QString path) { return path.insert(path.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x")); }
}  // namespace

QPixmap Picture(const QString& path, qreal devicePixelRatio) {
  EnsurePictures();
  if (devicePixelRatio > 1) {
    QPixmap large = TransientPicture(At2x(path));
    if (!large.isNull()) {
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
  QIcon icon;
  for (const QString& path : {PictureIcon, PictureIconLarge, PictureProgram}) {
    icon.addFile(path);
    icon.addFile(At2x(path));
  }
  return icon;
}

void EnsurePictures() {
  static const bool registered = (registerPictures(), true);
  Q_UNUSED(registered);
}

QPixmap TransientPicture(const QString& fileName) { return QPixmap::fromImage(QImage(fileName)); }
