#include "engine/retention.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

#include "common/archivename.h"
#include "common/errors.h"
#include "engine/cloudsweep.h"
#include "engine/lineagesweep.h"

namespace {
std::function<void(const QString&)>& beforeDelete() {
  static std::function<void(const QString&)> hook;
  return hook;
}
}  // namespace

void SetBeforePruneDeleteForTesting(std::function<void(const QString&)> hook) {
  beforeDelete() = std::move(hook);
}

QStringList ArchivesBeyondNewest(const QStringList& Names, const QString& Process, qint32 Keep) {
  if (Keep <= 0 || Process.isEmpty()) return {};
  QMap<TDateTime, QStringList> byTime;  // ascending
  for (const QString& name : Names) {
    const std::optional<TBackupName> read = ReadBackupFileName(name);
    if (read && read->NamePart == Process) byTime[read->DateTime].append(name);
  }
  QStringList out;
  qsizetype beyond = byTime.size() - Keep;
  for (auto it = byTime.cbegin(); it != byTime.cend() && beyond > 0; ++it, --beyond) out += it.value();
  return out;
}

void PruneGameArchives(AppState& State, qint32 GameIndex) {
  if (GameIndex < 0 || GameIndex >= State.GameList.size()) return;
  const QString cloud = State.Config.CloudFolder;
  if (cloud.isEmpty() || State.Config.BackupsToKeep <= 0) return;
  RGameList& game = State.GameList[GameIndex];
  // The first game of a process name owns its archives; a later one with the same name prunes
  // nothing of them.
  for (qint32 i = 0; i < GameIndex; ++i)
    if (State.GameList[i].Process == game.Process) return;
  const QStringList names = ListCloudArchives(cloud);
  QStringList doomed = ArchivesBeyondNewest(names, game.Process, State.Config.BackupsToKeep);
  // The newest save of each branch stays, however old its stamp: another computer's progress
  // (or one side of a divergence) is never pruned away; nor is a save a choice set aside.
  QStringList own;
  for (const QString& name : names)
    if (const auto read = ReadBackupFileName(name); read && read->NamePart == game.Process) own << name;
  const QSet<QString> kept = BranchTips(State, own) + SetAsideArchives(State, own);
  doomed.removeIf([&](const QString& name) { return kept.contains(name); });
  const QDir folder(cloud);
  for (const QString& name : doomed) {
    const QString path = folder.filePath(name);
    if (beforeDelete()) beforeDelete()(path);
    if (!QFile::remove(path)) continue;
    const TDateTime time = ReadBackupFileName(name)->DateTime;
    game.Backups.removeAll(time);
    game.BackupFiles.remove(time);
  }
}
