/*
 * Turns the lineage verdict on a game into a state for listings, and falls back to comparing
 * stamps with LastSave only when the verdict is NoRecords.
 */
#include "engine/cloudstate.h"

#include <limits>

#include "engine/cloudsweep.h"
#include "engine/gamestate.h"
#include "engine/lineagesweep.h"

RCloudState JudgeCloudState(AppState& State, qint32 GameIndex) {
  const RGameList& game = State.GameList[GameIndex];
  const RLineageJudgement judged = JudgeGameByLineage(State, game);
  switch (judged.Verdict) {
    case TLineageVerdict::Newer:
      return {TCloudState::NewerInCloud, judged.Time};
    case TLineageVerdict::Diverged:
      return {TCloudState::Diverged, judged.Time};
    case TLineageVerdict::SameContent:
      return {TCloudState::UpToDate};
    case TLineageVerdict::Settled:
      // Settled also covers a game with neither a save time nor a matched archive, which is told
      // apart here.
      return {game.LastSave == 0.0 && game.LastArchiveId.isEmpty() ? TCloudState::NeverBackedUp
                                                                   : TCloudState::UpToDate};
    case TLineageVerdict::NoRecords:
      break;
  }
  // Archives without records: the sweep's own test by stamps.
  const qint32 newest = NewestWholeBackup(State, game, std::numeric_limits<double>::max());
  // NewestWholeBackup passes over stamps up to LastSave, so an index found is already newer; with
  // no upper limit, stamps ahead of the clock count too.
  if (newest >= 0) return {TCloudState::NewerInCloud, game.Backups[newest]};
  return {game.LastSave == 0.0 ? TCloudState::NeverBackedUp : TCloudState::UpToDate};
}
