#include "engine/backup.h"

#include <QDir>
#include <stdexcept>

#include "common/datetimetext.h"
#include "engine/cloudarchive.h"
#include "engine/gameliststore.h"
#include "engine/savefiles.h"
#include "engine/zip/zipwriter.h"

void BackupGame(AppState& State, qint32 GameIndex) {
  if (GameIndex < 0 || GameIndex >= State.GameList.size())
    throw std::out_of_range("BackupGame: no such game");
  RGameList& game = State.GameList[GameIndex];
  game.Running = false;

  const TDateTime time = StripSeconds(Now());
  const QString archive = CloudArchivePath(State.Config, game.Process, time);
  // An unset save folder is a missing one, never the current folder that an empty path would name.
  WriteArchive(archive, game.SaveFolder.isEmpty() ? QList<ZipSource>{} : ListSaveFiles(game.SaveFolder));

  game.LastSave = time;
  SaveGameList(State);
}
