#include "engine/cloudstate.h"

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
      return {game.LastSave == 0.0 && game.LastArchiveId.isEmpty() ? TCloudState::NeverBackedUp
                                                                   : TCloudState::UpToDate};
    case TLineageVerdict::NoRecords:
      break;
  }
  // Archives without records: the sweep's own test by stamps.
  const TDateTime newest = NewestArchive(game);
  if (newest > game.LastSave) return {TCloudState::NewerInCloud, newest};
  return {game.LastSave == 0.0 ? TCloudState::NeverBackedUp : TCloudState::UpToDate};
}
