#pragma once
// Where a game's archive of a given minute lies in the cloud folder.
#include <QString>

#include "common/datetime.h"
#include "engine/rconfig.h"

// CloudFolder + "/" + BackupFileName(Process, DateTime). Throws EFileError (rsCloudFolderNotSet)
// when no cloud folder is set: an empty folder must never turn into the current folder.
QString CloudArchivePath(const RConfig& Config, const QString& Process, TDateTime DateTime);
