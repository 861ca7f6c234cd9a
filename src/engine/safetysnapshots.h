#pragma once
// Safety copies of save folders, taken on this computer before a restore replaces a folder's
// contents, so that a restore can be undone. They never go to the cloud folder: other computers
// must not see them as backups. Each is a ZIP archive of what a backup would pack, kept as
// <state folder>/Sorvane/snapshots/<game>/<UTC time yyyyMMdd-HHmmss-zzz>.zip, where <game> is the
// game's process name percent-encoded (dots included, so it is never "." or "..").
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/datetime.h"
#include "engine/restorejournal.h"
#include "engine/rgamelist.h"
#include "engine/savefolderrules.h"
#include "engine/zip/zipprogress.h"

// How many safety copies of each game are kept; older ones are removed after each restore.
inline constexpr int SafetySnapshotsPerGame = 5;

// $XDG_STATE_HOME/Sorvane/snapshots (default ~/.local/state/Sorvane/snapshots).
QString SafetySnapshotsFolder();
// The folder of one game's copies, below SafetySnapshotsFolder().
QString SafetySnapshotFolderOf(const QString& Process);

struct TSafetySnapshot {
  QString Path;
  TDateTime Time = 0.0;  // when it was taken, local wall-clock time
  qint64 Utc = 0;        // the same in milliseconds since the epoch (the name's time)
};

// The game's safety copies, oldest first. Files whose names are not ours are left out.
QList<TSafetySnapshot> ListSafetySnapshots(const QString& Process);

// The newest copy of all games (the one taken last); nullopt when there is none.
std::optional<TSafetySnapshot> NewestSafetySnapshot();

// Removes the game's copies beyond the newest SafetySnapshotsPerGame, and this computer's copies
// that were cut short (no program of ours still writes them).
void PruneSafetySnapshots(const QString& Process);

// "%1": the game's name, "%2": why the copy could not be written.
QString rsSafetySnapshotFailed();

// Packs what a backup of Game's save folder would pack into a new safety copy, with the game's
// match in its comment (ReadFolderMatch), and returns its path. Its time is now, or just after the newest
// copy of any game when the clock went back, so that the newest copy is always the last one taken. Throws
// EFileError (rsSafetySnapshotFailed) when it cannot be written; no file is then left under a copy's name.
QString TakeSafetySnapshot(const RGameList& Game, const LinkRules& Links);

// Whether the game's save folder holds what an undo put back, which no archive holds until the
// next backup: the restore question then warns whatever the files' times. A hidden mark in the
// game's copies folder; setting it is best effort.
bool HoldsUndoneRestore(const QString& Process);
void SetHoldsUndoneRestore(const QString& Process, bool holds);

// The restore every restore goes through: a safety copy of the folder first, then
// ReplaceFolderContents. When the copy cannot be made, the folder is not touched and EFileError
// says why; when the replacement fails, the folder is as it was and the copy is removed again.
// After a successful replacement, copies of the game beyond the newest SafetySnapshotsPerGame
// are removed and the undo mark is cleared. Returns ReplaceFolderContents's warnings. File work
// only (no AppState), so that it can run as a long job; progress follows the extraction.
// record: see ReplaceFolderContents.
[[nodiscard]] QStringList ReplaceSaveFolderSafely(const RGameList& Game, const LinkRules& Links,
                                                  const QString& Archive, const ZipProgress& progress = {},
                                                  RestoreRecord* record = nullptr);
