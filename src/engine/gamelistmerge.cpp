/*
 * Merges three game lists, matching games through hash tables by Id. One pass over Mine tells from
 * Base and Theirs whether a game was removed, added or held by both sides, and Joined settles the
 * fields where Base holds it too. Theirs' additions are appended last, so the positions noted in
 * MineChanges stay valid.
 */
#include "engine/gamelistmerge.h"

#include <QHash>
#include <algorithm>

namespace {
// If an Id occurs twice, the later index wins.
QHash<QString, qsizetype> ById(const TGameList& Games) {
  QHash<QString, qsizetype> ids;
  ids.reserve(Games.size());
  for (qsizetype i = 0; i < Games.size(); ++i) ids.insert(Games[i].Id, i);
  return ids;
}

// The time and its match are compared and taken as one, since a mix would pair a time with another
// save's archive.
bool SameLastSave(const RGameList& a, const RGameList& b) {
  return a.LastSave == b.LastSave && a.LastArchiveId == b.LastArchiveId && a.LastDigest == b.LastDigest &&
         a.LastLineage == b.LastLineage;
}

void TakeLastSave(RGameList& To, const RGameList& From) {
  To.LastSave = From.LastSave;
  To.LastArchiveId = From.LastArchiveId;
  To.LastDigest = From.LastDigest;
  To.LastLineage = From.LastLineage;
}

void KeepMemoryOnly(RGameList& To, const RGameList& Mine) {
  if (To.Process.compare(Mine.Process, Qt::CaseInsensitive) != 0) return;  // another game's archives
  To.Running = Mine.Running;
  To.Backups = Mine.Backups;
  To.BackupFiles = Mine.BackupFiles;
}

// Theirs' game with Mine's changes since Base.
RGameList Joined(const RGameList& Base, const RGameList& Mine, const RGameList& Theirs, RMineChange& Change) {
  RGameList game = Theirs;
  if (Mine.Name != Base.Name) game.Name = Mine.Name;
  if (Mine.Enabled != Base.Enabled) game.Enabled = Mine.Enabled;
  // If both sides made the same change, the file already holds it and no flag is set.
  if (Mine.Process != Base.Process && Mine.Process != Theirs.Process) {
    game.Process = Mine.Process;
    Change.Process = true;
  }
  if (Mine.SaveFolder != Base.SaveFolder && Mine.SaveFolder != Theirs.SaveFolder) {
    game.SaveFolder = Mine.SaveFolder;
    Change.SaveFolder = true;
  }
  // From Base 10, Mine 12 beats Theirs 11 but yields to 13; Mine 8 still wins if Theirs left the
  // save alone.
  if (!SameLastSave(Mine, Base) && (SameLastSave(Theirs, Base) || Mine.LastSave >= Theirs.LastSave))
    TakeLastSave(game, Mine);
  // Must follow the choice of process above, which it compares with Mine's.
  KeepMemoryOnly(game, Mine);
  return game;
}
}  // namespace

RMergedGameList MergeGameLists(const TGameList& Base, const TGameList& Mine, const TGameList& Theirs) {
  const QHash<QString, qsizetype> base = ById(Base), mine = ById(Mine), theirs = ById(Theirs);
  RMergedGameList merged;
  merged.Games.reserve(std::max(Mine.size(), Theirs.size()));
  // Mine's order, so that a save nobody else interleaved moves no game.
  for (const RGameList& game : Mine) {
    const auto t = theirs.constFind(game.Id);
    const auto b = base.constFind(game.Id);
    if (t == theirs.constEnd()) {
      if (b != base.constEnd()) continue;  // the other program removed it
      merged.MineChanges.append({merged.Games.size(), true, true, true});
      merged.Games.append(game);
      continue;
    }
    // The size before the append is the position this game will take.
    RMineChange change{merged.Games.size()};
    // Without a base entry both added the same game: Mine's fields.
    merged.Games.append(b == base.constEnd() ? game : Joined(Base[*b], game, Theirs[*t], change));
    if (change.Process || change.SaveFolder) merged.MineChanges.append(change);
  }
  // The other program's additions; the rest of its games Mine has, or removed.
  for (const RGameList& their : Theirs)
    if (!mine.contains(their.Id) && !base.contains(their.Id)) merged.Games.append(their);
  return merged;
}
