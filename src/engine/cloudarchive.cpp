/*
 * Builds archive paths by joining a file name to the cloud folder, with one shared check that
 * throws before an unset folder can yield a relative path.
 */
#include "engine/cloudarchive.h"

#include <QDir>

#include "common/archivename.h"
#include "common/errors.h"
#include "engine/configstore.h"

namespace {
QString InCloudFolder(const RConfig& Config, const QString& FileName) {
  if (Config.CloudFolder.isEmpty()) throw EFileError(rsCloudFolderNotSet());
  return QDir(Config.CloudFolder).filePath(FileName);
}
}  // namespace

QString CloudArchivePath(const RConfig& Config, const QString& Process, TDateTime DateTime) {
  return InCloudFolder(Config, BackupFileName(Process, DateTime));
}

QString GameArchiveName(const RGameList& Game, TDateTime DateTime) {
  // A sync client's copy is filed some milliseconds after its minute, so its real name is found
  // only under that exact time.
  return Game.BackupFiles.value(DateTime, BackupFileName(Game.Process, DateTime));
}

QString GameArchivePath(const RConfig& Config, const RGameList& Game, TDateTime DateTime) {
  return InCloudFolder(Config, GameArchiveName(Game, DateTime));
}
