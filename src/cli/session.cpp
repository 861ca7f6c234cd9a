#include "cli/session.h"

#include <QFileInfo>

#include "common/i18n.h"
#include "engine/cloudsweep.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"

bool OpenSession(AppState& State, bool NeedCloud, QString& Error) {
  LocateConfig(State);
  LoadConfig(State);
  if (!State.Config.Language.isEmpty()) SetDefaultLang(State.Config.Language);
  // The command line never stores the settings: it only needs the data folder they imply.
  State.Config.DataFolder = DefaultDataFolder();
  LoadGameList(State);
  const QString cloud = State.Config.CloudFolder;
  if (cloud.isEmpty() || !QFileInfo(cloud).isDir()) {
    if (!NeedCloud) return true;
    Error = cloud.isEmpty() ? rsCloudFolderNotSet() : rsCloudFolderDoesNotExist();
    return false;
  }
  FileCloudArchives(State, ListCloudArchives(cloud));
  return true;
}
