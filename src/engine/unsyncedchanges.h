#pragma once
// Whether this computer holds save progress that no archive holds: a file a backup would pack that
// changed after the game's last backup or restore here.
#include <QString>
#include <optional>

#include "common/datetime.h"
#include "engine/rgamelist.h"
#include "engine/savefolderrules.h"

// The newest modification time among the files a backup of SaveFolder would pack (see
// ListSaveFiles), when it lies after the minute of LastSave; nullopt when none does, or the folder
// is missing. LastSave is a backup's minute stamp and a backup packs files written earlier in that
// minute, so only times from the next minute on count. With LastSave 0.0 (never backed up or
// restored here) every file counts. Reads file times only; a folder that cannot be read says
// nothing (the restore itself then fails and says why).
std::optional<TDateTime> NewestUnsyncedChange(const QString& SaveFolder, TDateTime LastSave,
                                             const LinkRules& Links = LinkRules());

// The line added to the restore question: "%1" the game's name, "%2" the newest local change.
QString rsUnsyncedChanges();
QString UnsyncedChangesText(const QString& GameName, TDateTime NewestChange);
