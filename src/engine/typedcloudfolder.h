#pragma once
// A cloud folder as the user types it: every place that takes one (the settings dialog, also when
// the first run asks for it) reads and judges it here, so that the folder judged is the folder kept.
#include <QString>

#include "engine/rgamelist.h"

struct RTypedCloudFolder {
  QString Folder;  // the path the text means (ExpandTypedPath): what is judged and what is kept
  QString
      Refusal;  // why it cannot be the cloud folder with these games (CloudFolderRefusal); empty when it can
};

RTypedCloudFolder JudgeTypedCloudFolder(const QString& Typed, const TGameList& Games);
