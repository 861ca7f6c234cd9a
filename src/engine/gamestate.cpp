#include "engine/gamestate.h"

#include "engine/cloudsweep.h"

TDateTime NewestArchive(const RGameList& Game) {
  const qint32 newest = NewestBackup(Game.Backups);
  return newest < 0 ? 0.0 : Game.Backups[newest];
}

TGameState GameState(const RGameList& Game) {
  if (!Game.Enabled) return TGameState::Disabled;
  if (Game.Running) return TGameState::Playing;
  // The sweep's own test for offering a restore.
  if (NewestArchive(Game) > Game.LastSave) return TGameState::NewerInCloud;
  if (Game.LastSave == 0.0) return TGameState::NotBackedUp;
  return TGameState::Saved;
}
