/*
 * Moves the entries of one restore part into and out of place, deciding from the journal and from
 * what lies on disk at that moment. SwitchBack undoes a switch of either mode, while MoveRestIn
 * completes one made entry by entry. Both look where an entry is before they move it, so a run cut
 * short can be repeated. The two test overrides are function-local statics, which Move and
 * ExchangeAllowed consult.
 */
#include "engine/folderswitch.h"

#include <QFile>
#include <functional>

#include "engine/foldercontents.h"
#include "platform/folderexchange.h"
#include "platform/rawfiles.h"

namespace {

using Mode = RestoreJournal::Mode;

std::function<bool(const QString&, const QString&)>& renameHook() {
  static std::function<bool(const QString&, const QString&)> hook;
  return hook;
}

bool& exchangeAllowed() {
  static bool allowed = true;
  return allowed;
}

std::string S(const QByteArray& path) { return path.toStdString(); }

}  // namespace

void SetFolderRenameForTesting(std::function<bool(const QString&, const QString&)> rename) {
  renameHook() = std::move(rename);
}

void SetFolderExchangeForTesting(bool allowed) { exchangeAllowed() = allowed; }

namespace folderswitch {

bool Exists(const QByteArray& path) {
  platform::NodeInfo info;
  std::string error;
  return !platform::Inspect(S(path), false, info, error) || info.type != platform::NodeType::Missing;
}

bool Move(const QByteArray& from, const QByteArray& to, std::string& error) {
  if (renameHook()) {
    if (renameHook()(QFile::decodeName(from), QFile::decodeName(to))) return true;
    error = "refused by a test";
    return false;
  }
  return platform::MoveEntry(S(from), S(to), error);
}

bool ExchangeAllowed() { return exchangeAllowed() && !renameHook(); }

bool IsExchanged(const RestoreJournal& j) {
  platform::NodeInfo folder;
  std::string error;
  // A folder keeps its device and inode when it is exchanged, so new/'s recorded pair at the
  // folder's path shows that the swap took place.
  return j.mode == Mode::Exchange && platform::Inspect(S(j.folder), false, folder, error) &&
         folder.type == platform::NodeType::Folder && folder.device == j.newDevice &&
         folder.inode == j.newInode;
}

bool SwitchBack(const RestoreJournal& j, std::string& error) {
  // Once undone, IsExchanged turns false, and a second run does not swap the folders again.
  if (IsExchanged(j) &&
      platform::ExchangeEntries(S(j.NewTree()), S(j.folder), error) != platform::ExchangeResult::Done)
    return false;
  // Each move is made only where the entry is still on the wrong side, so that this can run again.
  bool ok = true;
  if (j.mode == Mode::Moves) {
    // With a and b to move and only a moved in, a goes back; b is still in new/, so a b in the
    // folder is not the new one and stays.
    for (const QByteArray& n : j.newNames)
      if (!Exists(j.NewTree() + '/' + n) && Exists(j.folder + '/' + n))
        ok = Move(j.folder + '/' + n, j.NewTree() + '/' + n, error) && ok;
    if (!ok) return false;  // the old entries need their names back
    for (const QByteArray& n : j.oldNames)
      if (Exists(j.OldTree() + '/' + n)) ok = Move(j.OldTree() + '/' + n, j.folder + '/' + n, error) && ok;
  }
  // Comes after the exchange is undone, which brings the kept entries back inside new/.
  for (const QByteArray& p : j.kept)
    if (Exists(j.NewTree() + '/' + p) && !Exists(j.folder + '/' + p))
      ok = Move(j.NewTree() + '/' + p, j.folder + '/' + p, error) && ok;
  return ok;
}

bool MoveRestIn(const RestoreJournal& j, std::string& error) {
  bool ok = true;
  for (const QByteArray& n : j.newNames)
    if (Exists(j.NewTree() + '/' + n) && !Exists(j.folder + '/' + n))
      ok = Move(j.NewTree() + '/' + n, j.folder + '/' + n, error) && ok;
  return ok;
}

bool RemoveWork(const QByteArray& work, std::string& error) {
  // A journal that cannot be removed leaves the tree in place too.
  return platform::RemoveFile(S(work + "/journal"), error) && platform::RemoveTree(S(work), error);
}

}  // namespace folderswitch
