#include "engine/cloudsweep.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include "common/archivename.h"
#include "engine/restore.h"
#include "platform/folderlisting.h"

QStringList ListCloudArchives(const QString& CloudFolder) {
  QStringList names;
  if (CloudFolder.isEmpty()) return names;  // an unset folder, not the current one
  for (const std::string& raw : platform::ListPlainFiles(QFile::encodeName(CloudFolder).toStdString())) {
    // Names starting with "." are hidden, and sync clients keep their partial downloads so.
    if (raw.empty() || raw.front() == '.') continue;
    // File names are UTF-8 here (the program makes it its code page at start).
    const QString name = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    if (MatchesBackupMask(name)) names.append(name);
  }
  return names;
}

void FileCloudArchives(AppState& State, const QStringList& Names) {
  // Archives are matched to the first game with their process name, letter case included; filling
  // from the end leaves the lowest index for each name.
  QHash<QString, qsizetype> firstGame;
  for (qsizetype i = State.GameList.size() - 1; i >= 0; --i) firstGame.insert(State.GameList[i].Process, i);

  QHash<qsizetype, QSet<TDateTime>> known;  // per game touched, for a constant-time duplicate check
  for (const QString& name : Names) {
    const std::optional<TBackupName> read = ReadBackupFileName(name);
    if (!read) continue;
    const auto game = firstGame.constFind(read->NamePart);
    if (game == firstGame.constEnd()) continue;
    QList<TDateTime>& backups = State.GameList[*game].Backups;
    auto seen = known.find(*game);
    if (seen == known.end()) seen = known.insert(*game, QSet<TDateTime>(backups.cbegin(), backups.cend()));
    if (seen->contains(read->DateTime)) continue;
    seen->insert(read->DateTime);
    backups.append(read->DateTime);
  }
}

qint32 NewestBackup(const QList<TDateTime>& Backups) {
  qint32 newest = Backups.isEmpty() ? -1 : 0;
  for (qint32 i = 1; i < Backups.size(); ++i)
    if (Backups[i] > Backups[newest]) newest = i;
  return newest;
}

void CheckCloudFolder(AppState& State, UserPrompts& Prompts) {
  if (State.Sweeping) return;
  State.Sweeping = true;
  const auto done = qScopeGuard([&] { State.Sweeping = false; });

  FileCloudArchives(State, ListCloudArchives(State.Config.CloudFolder));
  // The list is looked at afresh for each game: a backup may run while a question waits.
  for (qsizetype i = 0; i < State.GameList.size(); ++i) {
    const qint32 newest = NewestBackup(State.GameList[i].Backups);
    if (newest >= 0 && State.GameList[i].Backups[newest] > State.GameList[i].LastSave)
      RestoreGame(State, Prompts, qint32(i), newest);
  }
}
