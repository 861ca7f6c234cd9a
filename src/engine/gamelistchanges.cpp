#include "engine/gamelistchanges.h"

#include <QFile>
#include <QFileInfo>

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
                 game.Process, QString::number(i), cUnedited});
  }
  return rows;
}

TGameList RebuildGameList(const QList<RGameRow>& Rows, const TGameList& Current) {
  TGameList list;
  list.reserve(Rows.size());
  for (const RGameRow& row : Rows) {
    RGameList game;
    game.Name = row.Name;
    game.Enabled = Str2Bool(row.Enabled);
    game.SaveFolder = row.SaveFolder;
    game.Process = row.Process;
    bool isIndex = false;
    const qsizetype index = row.Index.toLongLong(&isIndex);
    if (isIndex && index >= 0 && index < Current.size()) {
      game.LastSave = Current[index].LastSave;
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
  const QString path = CloudArchivePath(State.Config, Process, Time);
  // A link is removed, never followed; only a missing name counts as already gone.
  const QFileInfo info(path);
  if ((info.exists() || info.isSymLink()) && !QFile::remove(path)) return false;
  if (GameIndex >= 0 && GameIndex < State.GameList.size()) State.GameList[GameIndex].Backups.removeAll(Time);
  return true;
}
