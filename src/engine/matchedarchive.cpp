/*
 * Finds the archive by the id in its record, because a file name alone cannot show which save it
 * holds.
 */
#include "engine/matchedarchive.h"

#include "common/archivename.h"
#include "engine/cloudsweep.h"

QString MatchedArchiveInCloud(AppState& State, const RGameList& Game) {
  const QString cloud = State.Config.CloudFolder;
  if (Game.LastArchiveId.isEmpty() || Game.Process.isEmpty() || cloud.isEmpty()) return QString();
  for (const QString& name : ListCloudArchives(cloud)) {
    const std::optional<TBackupName> read = ReadBackupFileName(name);
    if (!read || read->NamePart != Game.Process) continue;
    const RArchiveRecord* record = State.Records.Record(cloud, name);
    // Whole is asked last because it may have to open the archive; other ids never get that far.
    if (record && record->Id == Game.LastArchiveId && State.Records.Whole(cloud, name)) return name;
  }
  return QString();
}
