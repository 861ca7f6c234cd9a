#pragma once
// Whether this computer holds save progress that no archive holds: the save folder no longer
// holds what its last backup or restore here gave it.
#include <QString>
#include <optional>

#include "common/datetime.h"
#include "engine/rgamelist.h"
#include "engine/savefolderrules.h"

// When the files a backup of Game's save folder would pack (see ListSaveFiles) hold something its
// last match does not, the newest modification time among them; nullopt when they hold the same,
// or there is nothing to lose (no file, a missing folder). Decided by content: the folder's digest
// against LastDigest, so that neither a clock that ran ahead nor a file touched without a change
// decides. Without a known match (an older version's list, a restored archive without a record, an
// undo whose safety copy kept none), the files' times decide (NewestChangeAfter): after LastSave's
// minute, or all of them when LastSave is 0.0 or the folder holds what an undo put back
// (HoldsUndoneRestore). A folder that cannot be read says nothing (the restore itself then fails
// and says why).
std::optional<TDateTime> NewestUnsyncedChange(const RGameList& Game, const LinkRules& Links = LinkRules());

// The newest modification time among the files a backup of SaveFolder would pack, when it lies
// after the minute of LastSave; nullopt when none does, or the folder is missing. LastSave is a
// backup's minute stamp and a backup packs files written earlier in that minute, so only times
// from the next minute on count. With LastSave 0.0 every file counts. Reads file times only.
std::optional<TDateTime> NewestChangeAfter(const QString& SaveFolder, TDateTime LastSave,
                                           const LinkRules& Links = LinkRules());

// The line added to the restore question: "%1" the game's name, "%2" the newest local change.
QString rsUnsyncedChanges();
QString UnsyncedChangesText(const QString& GameName, TDateTime NewestChange);
