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

TGameList MergeGameLists(TGameList& Mine, const TGameList& File, const std::optional<QStringList>& Base) {
  for (RGameList& game : Mine) {
    const RGameList* theirs = Find(File, Identity(game));
    if (!theirs || theirs->LastSave <= game.LastSave) continue;
    // The other program made or restored a later save: its match describes the folder now.
    game.LastSave = theirs->LastSave;
    game.LastArchiveId = theirs->LastArchiveId;
    game.LastDigest = theirs->LastDigest;
    game.LastLineage = theirs->LastLineage;
  }
  if (!Base || GameListMembers(File) == *Base) return Mine;
  TGameList merged;
  for (const RGameList& theirs : File) {
    const QString id = Identity(theirs);
    if (const RGameList* mine = Find(Mine, id))
      merged.append(*mine);
    else if (!Base->contains(id))
      merged.append(theirs);  // added by the other program
    // else removed here since Base
  }
  for (const RGameList& mine : Mine)
    if (!Base->contains(Identity(mine)) && !Find(File, Identity(mine))) merged.append(mine);
  return merged;
}
