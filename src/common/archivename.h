#pragma once
// The name of a backup archive: "SVA-" + the game's process name + "(" + YYMMDDHHMM + ")" + ".zip".
// The process name is the game's identity in the cloud folder, so it is kept unchanged, and the
// stamp is the local minute of the computer that made the backup.
#include <QString>
#include <optional>

#include "common/datetime.h"

QString BackupFileName(const QString& Process, TDateTime DateTime);

struct TBackupName {
  QString NamePart;        // the process name the archive belongs to
  TDateTime DateTime = 0;  // the stamp's minute, seconds 0
};

// Reads a name back by position from both ends, so the process name may hold any characters
// ("-", brackets, digits). Sync clients leave files that fit the archive mask without being our
// archives (conflict copies, "(1)" duplicates, partial downloads, truncated names); any name that
// BackupFileName cannot have produced - too short, the prefix, brackets or extension missing
// (letter case aside), a stamp that is not ten ASCII digits or names no real date and time - gives
// no value. Two-digit years are 2000 to 2099.
std::optional<TBackupName> ReadBackupFileName(const QString& FileName);

// A copy that a sync client made of an archive when two computers wrote the name while apart, or
// a duplicate it made of it: the archive name with the client's mark before ".zip":
//   Syncthing         ".sync-conflict-YYYYMMDD-HHMMSS-DEVICE"
//   Dropbox           " (Ana's conflicted copy YYYY-MM-DD)", " (conflicted copy YYYY-MM-DD)"
//   Nextcloud         " (conflicted copy YYYY-MM-DD HHMMSS)"
//   Google Drive, MEGA " (1)", " (2)", ...
// Gives the archive name it copies, read as ReadBackupFileName reads it; nullopt for any other
// name (an archive name itself included). Temporary names of sync clients never fit the mask.
struct TSyncCopyName {
  TBackupName Backup;
  QString CopiedName;  // the archive name without the client's mark
};
std::optional<TSyncCopyName> ReadSyncCopyName(const QString& FileName);

// Whether a file name fits the archive mask "SVA-*.zip", letter case ignored.
bool MatchesBackupMask(const QString& FileName);
