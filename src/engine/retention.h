#pragma once
// Keeping only a game's newest archives in the cloud folder, so that the folder does not grow
// without end.
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/appstate.h"

// Of the names in the cloud folder, those to delete so that the archives of Process keep only
// the Keep newest times (by the time in the name, which every computer reads alike, so two
// computers pruning the same folder agree). Keep 0 or less keeps all. Only names that read as
// an archive of exactly Process count: conflict copies, partial downloads, names that do not
// read and other games' archives are never chosen; names with the same time (letter case
// variants) go together, and the newest time is never chosen.
QStringList ArchivesBeyondNewest(const QStringList& Names, const QString& Process, qint32 Keep);

// After a successful backup of the game at GameIndex: deletes from the cloud folder its archives
// beyond the newest Config.BackupsToKeep and forgets their times, but never the newest archive of
// a branch (BranchTips) nor a save set aside by a choice (SetAsideArchives). An archive that cannot be
// deleted stays and is tried again after the next backup; nothing here fails the backup.
void PruneGameArchives(AppState& State, qint32 GameIndex);

// Tests run code just before each deletion (another computer's archive arriving meanwhile).
void SetBeforePruneDeleteForTesting(std::function<void(const QString& path)> hook);
