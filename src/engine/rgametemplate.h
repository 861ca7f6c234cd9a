#pragma once
#include <QList>
#include <QString>

// One known game: where its process and saves are usually found. Nothing fills the templates yet;
// the type keeps the catalogue's shape for the template list the server may one day deliver.
struct RGameTemplate {
  QString Name;
  QString Process;
  QString SaveFolder;
  QString FolderLocations;
};

using TGameTemplates = QList<RGameTemplate>;
