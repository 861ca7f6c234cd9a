#include "app/pictures.h"

#include <QtGlobal>

static void registerPictures() { Q_INIT_RESOURCE(sorvane); }

void EnsurePictures() {
  static const bool registered = (registerPictures(), true);
  Q_UNUSED(registered);
}
