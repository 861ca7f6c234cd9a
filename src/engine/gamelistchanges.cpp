#include "engine/gamelistchanges.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "common/datetimetext.h"
#include "common/errors.h"
#include "common/texttools.h"
#include "engine/cloudarchive.h"
#include "engine/gameliststore.h"

namespace {
const QString cUnedited = QStringLiteral("N");
}

void AppendGame(AppState& State, const QString& Name, const QString& Process, const QString& SaveFolder) {
  RGameList game;
  game.Name = Name;
  game.Process = Process;
  game.SaveFolder = SaveFolder;
  State.GameList.append(game);
  SaveGameList(State);
}

QList<RGameRow> GameRows(const TGameList& GameList) {
  QList<RGameRow> rows;
  rows.reserve(GameList.size());
  for (qsizetype i = 0; i < GameList.size(); ++i) {
    const RGameList& game = GameList[i];
    rows.append({game.Name, Bool2Str(game.Enabled), DateTimeToStrNever(game.LastSave), game.SaveFolder,
                 game.Process, QString::number(i), cUnedited, game.Id});
  }
  return rows;
}

TGameList RebuildGameList(const QList<RGameRow>& Rows, const TGameList& Current) {
  TGameList list;
  list.reserve(Rows.size());
  QHash<QString, qsizetype> ids;
  for (qsizetype i = 0; i < Current.size(); ++i) ids.insert(Current[i].Id, i);
  for (const RGameRow& row : Rows) {
    RGameList game;
    game.Id = row.Id;
    game.Name = row.Name;
    game.Enabled = Str2Bool(row.Enabled);
    game.SaveFolder = row.SaveFolder;
    game.Process = row.Process;
    bool isIndex = false;
    qsizetype index = row.Index.toLongLong(&isIndex);
    if (!row.Id.isEmpty()) index = ids.value(row.Id, -1), isIndex = true;
    if (isIndex && index >= 0 && index < Current.size()) {
      game.LastSave = Current[index].LastSave;
      // What the folder last matched belongs to the folder: kept while it stays the same.
      if (Current[index].SaveFolder == row.SaveFolder && Current[index].Process == row.Process) {
        game.LastArchiveId = Current[index].LastArchiveId;
        game.LastDigest = Current[index].LastDigest;
        game.LastLineage = Current[index].LastLineage;
      }
      game.Running = Current[index].Running && Current[index].Process == row.Process && game.Enabled;
    } else {
      try {
        game.LastSave = StrNeverToDateTime(row.LastSave);
      } catch (const EConvertError&) {
        game.LastSave = 0.0;
      }
    }
    list.append(game);
  }
  return list;
}

bool DeleteBackup(AppState& State, qint32 GameIndex, const QString& Process, TDateTime Time) {
  // The name the sweep found: a sync client's copy is filed a few milliseconds after its minute,
  // and the archive of the minute itself must not go in its place.
  const bool known = GameIndex >= 0 && GameIndex < State.GameList.size() &&
                     State.GameList[GameIndex].Process == Process &&
                     State.GameList[GameIndex].BackupFiles.contains(Time);
  const QString path = known ? GameArchivePath(State.Config, State.GameList[GameIndex], Time)
                             : CloudArchivePath(State.Config, Process, Time);
  // A link is removed, never followed; only a missing name counts as already gone.
  const QFileInfo info(path);
  if ((info.exists() || info.isSymLink()) && !QFile::remove(path)) return false;
  if (GameIndex >= 0 && GameIndex < State.GameList.size()) State.GameList[GameIndex].Backups.removeAll(Time);
  return true;
}
