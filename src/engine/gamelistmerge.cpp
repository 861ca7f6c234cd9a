#include "engine/gamelistmerge.h"

#include <algorithm>

namespace {
QString Identity(const RGameList& Game) { return Game.Process.toCaseFolded() + u'\n' + Game.SaveFolder; }

const RGameList* Find(const TGameList& Games, const QString& Id) {
  for (const RGameList& game : Games)
    if (Identity(game) == Id) return &game;
  return nullptr;
}
}  // namespace

QStringList GameListMembers(const TGameList& Games) {
  QStringList members;
  for (const RGameList& game : Games) members.append(Identity(game));
  std::sort(members.begin(), members.end());
  return members;
}

TGameList MergeGameLists(TGameList& Mine, const TGameList& File, bool MineDecidesMembers) {
  for (RGameList& game : Mine) {
    const RGameList* theirs = Find(File, Identity(game));
    if (!theirs || theirs->LastSave <= game.LastSave) continue;
    // The other program made or restored a later save: its match describes the folder now.
    game.LastSave = theirs->LastSave;
    game.LastArchiveId = theirs->LastArchiveId;
    game.LastDigest = theirs->LastDigest;
    game.LastLineage = theirs->LastLineage;
  }
  if (MineDecidesMembers) return Mine;
  TGameList merged;
  for (const RGameList& theirs : File) {
    const RGameList* mine = Find(Mine, Identity(theirs));
    merged.append(mine ? *mine : theirs);
  }
  return merged;
}
