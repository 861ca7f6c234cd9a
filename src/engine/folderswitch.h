#pragma once
// The steps that switch one folder of a restore to its new contents and back, driven by its
// journal alone: the restore itself and the next start's clean-up take the same ones, and each
// can run again after an interruption.
#include <QByteArray>
#include <string>

#include "engine/restorejournal.h"

namespace folderswitch {

// Whether anything (a link too) is at path; an entry that cannot be looked at counts as there.
bool Exists(const QByteArray& path);

// Moves one entry; tests can make any move fail (SetFolderRenameForTesting).
bool Move(const QByteArray& from, const QByteArray& to, std::string& error);

// Whether folders may be swapped in one step: tests turn it off, and a test's own moves need
// every entry to go through them.
bool ExchangeAllowed();

// Whether the folder was swapped with new/ in one step (it is now what new/ was).
bool IsExchanged(const RestoreJournal& j);

// Puts every entry back where it was before the swap began: the exchange undone (it is its own
// inverse), the moves made back, the kept entries returned.
bool SwitchBack(const RestoreJournal& j, std::string& error);

// Moves every new entry that is not in place yet (the old ones are all out already).
bool MoveRestIn(const RestoreJournal& j, std::string& error);

// Removes a work folder, its journal first: a work folder without one holds nothing that is
// needed any more, while a journal beside half a tree could move the wrong entries.
bool RemoveWork(const QByteArray& work, std::string& error);

}  // namespace folderswitch
