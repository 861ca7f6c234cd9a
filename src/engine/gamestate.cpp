#include "engine/gamestate.h"

#include "engine/cloudsweep.h"
#include "engine/safetysnapshots.h"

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

namespace {
// A divergence asked about in this run ("process|this id|other id") that still stands: keeping
// this computer's save puts the other into its lineage, taking the other's makes it the match.
bool PartedInThisRun(const AppState& State, const RGameList& Game) {
  if (Game.LastArchiveId.isEmpty()) return false;
  const QString prefix = Game.Process + u'|' + Game.LastArchiveId + u'|';
  for (const QString& key : State.AskedDivergences) {
    if (!key.startsWith(prefix)) continue;
    const QString other = key.mid(prefix.size());
    if (other != Game.LastArchiveId && !Game.LastLineage.contains(other)) return true;
  }
  return false;
}
}  // namespace

TGameState GameState(const AppState& State, qint32 GameIndex) {
  const RGameList& game = State.GameList[GameIndex];
  const TGameState plain = GameState(game);
  if (plain == TGameState::Disabled || plain == TGameState::Playing) return plain;
  if (PartedInThisRun(State, game)) return TGameState::Parted;
  if (plain != TGameState::Saved) return plain;
  return HoldsUndoneRestore(game.Process) ? TGameState::OnlyHere : plain;
}
