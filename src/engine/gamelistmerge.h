#pragma once
// Both programs keep the game list in memory and change it while the other may write it: each
// write takes in, field by field, what the other one wrote since this one last read the file.
#include <QList>

#include "engine/rgamelist.h"

// A game whose process or save folder came from Mine's side: the rules for them (one process, one
// game; no folder inside another's) are checked again against the merged list.
struct RMineChange {
  qsizetype Position = 0;   // in the merged list
  bool Added = false;       // Base did not hold it
  bool Process = false;     // its process is Mine's change
  bool SaveFolder = false;  // its save folder is Mine's change
};

struct RMergedGameList {
  TGameList Games;
  QList<RMineChange> MineChanges;
};

// Mine (this program's list) and Theirs (the file now), both descended from Base (the file when
// Mine was read), games matched by Id. A game keeps Theirs' fields except those Mine changed since
// Base; where both changed a field, Mine's wins, but the last save (LastSave with its match) goes
// to the later LastSave. Games: Mine's in its order, less those the other removed (gone even when
// Mine changed them), then the other's additions. What only memory holds
// (Running, Backups, BackupFiles) stays with Mine's game while its process stays the same. Linear
// in the size of the lists.
RMergedGameList MergeGameLists(const TGameList& Base, const TGameList& Mine, const TGameList& Theirs);
