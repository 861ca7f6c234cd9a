#include "app/pictures.h"

#include <QImage>
#include <QPixmap>
#include <QtGlobal>

static void registerPictures() { Q_INIT_RESOURCE(sorvane); }

void EnsurePictures() {
  static const bool registered = (registerPictures(), true);
  Q_UNUSED(registered);
}

QPixmap TransientPicture(const QString& fileName) { return QPixmap::fromImage(QImage(fileName)); }
