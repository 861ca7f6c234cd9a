#include "engine/typedcloudfolder.h"

#include "common/typedpath.h"
#include "engine/savefolderrules.h"

RTypedCloudFolder JudgeTypedCloudFolder(const QString& Typed, const TGameList& Games) {
  // Judged as expanded: "~/Games/saves" is a game's save folder as much as the full path is.
  RTypedCloudFolder typed;
  typed.Folder = ExpandTypedPath(Typed);
  typed.Refusal = CloudFolderRefusal(typed.Folder, Games);
  return typed;
}
