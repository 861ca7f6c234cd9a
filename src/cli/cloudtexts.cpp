#include "cli/cloudtexts.h"

#include <QCoreApplication>

#include "engine/cloudarchive.h"

QString DivergedNothingRestored(const RGameList& Game, TDateTime Archive) {
  return QCoreApplication::translate(
             "cli", "Las partidas de \"%1\" se han separado de las de otro ordenador (%2): no se restaura "
                    "nada. Mira «sorvane list» y «sorvane restore».")
      .arg(Game.Name, GameArchiveName(Game, Archive));
}
