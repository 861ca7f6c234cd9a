#pragma once
// Where a game's archive of a given minute lies in the cloud folder.
#include <QString>

#include "common/datetime.h"
#include "engine/rconfig.h"
#include "engine/rgamelist.h"

// CloudFolder + "/" + BackupFileName(Process, DateTime). Throws EFileError (rsCloudFolderNotSet)
// when no cloud folder is set: an empty folder must never turn into the current folder.
QString CloudArchivePath(const RConfig& Config, const QString& Process, TDateTime DateTime);

// The file name of the game's archive of DateTime: the name the sweep found it under, else
// BackupFileName(Process, DateTime).
QString GameArchiveName(const RGameList& Game, TDateTime DateTime);
// CloudFolder + "/" + GameArchiveName; throws EFileError like CloudArchivePath.
QString GameArchivePath(const RConfig& Config, const RGameList& Game, TDateTime DateTime);
