#include "engine/cloudarchive.h"

#include <QDir>

#include "common/archivename.h"
#include "common/errors.h"
#include "engine/configstore.h"

QString CloudArchivePath(const RConfig& Config, const QString& Process, TDateTime DateTime) {
  if (Config.CloudFolder.isEmpty()) throw EFileError(rsCloudFolderNotSet());
  return QDir(Config.CloudFolder).filePath(BackupFileName(Process, DateTime));
}
