/*
 * Copies the list before LoadGameList overwrites it, then gives each game read the memory-only
 * fields of the first old one with its process.
 */
#include "engine/gamelistreload.h"

#include "engine/gameliststore.h"

void ReloadGameList(AppState& State) {
  const TGameList before = State.GameList;
  LoadGameList(State);
  for (RGameList& game : State.GameList) {
    for (const RGameList& old : before) {
      if (old.Process.compare(game.Process, Qt::CaseInsensitive) != 0) continue;
      game.Running = old.Running;
      game.Backups = old.Backups;
      game.BackupFiles = old.BackupFiles;
      break;
    }
  }
}
