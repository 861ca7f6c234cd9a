#pragma once
// Which folders may be a game's save folder. A restore replaces everything a save folder holds,
// so a folder that holds the user's own files, the cloud folder's archives or another game's
// saves must never be one: one "yes" would delete them (and a sync client would then delete the
// archives on every computer).
#include <QString>
#include <memory>

#include "engine/rgamelist.h"

// The folder a save folder's path names, resolved once and the same way for every job (backup,
// restore, safety copy, digest, undo) and for the rules below: absolute, each link and ".."
// followed as the kernel follows them (so "link/../Music" is the Music folder beside the link's
// target), letter case as the folder lists it where the file system ignores case; the part that
// does not exist yet is appended, a ".." in it taking back the name before it. Empty for "".
QString ResolvedSaveFolder(const QString& Folder);

// The rules for one game list, compared by identity (device and inode of a folder and of each
// folder above it), never by path text. The identities of every folder the rules protect (the
// user's, the system's, Sorvane's own, the cloud folder, every game's save folder) are worked out
// once when the judge is made, so that judging each game of a long list stays cheap.
//
// Refused as a save folder, with the reason: "/"; the home folder or a folder holding it; a user
// folder (platform::UserDataFolders) or a folder holding one; Sorvane's own folders (settings and
// list, safety copies, data, cache, the key stores' folders) or a folder inside or holding one; the system's folders /dev,
// /proc, /sys, /run, $XDG_RUNTIME_DIR, /etc, /usr, /boot, or a folder inside or holding one; /var
// and /tmp themselves or a folder holding them (games and programs keep files below them); the
// cloud folder or a folder inside or holding it; another game's save folder or a folder inside or
// holding it. A path that does not exist yet is judged by its nearest existing folder and the
// names below it (compared without regard to case, the safe side).
class SaveFolderJudge {
 public:
  SaveFolderJudge(const QString& CloudFolder, const TGameList& Games);
  ~SaveFolderJudge();
  SaveFolderJudge(const SaveFolderJudge&) = delete;
  SaveFolderJudge& operator=(const SaveFolderJudge&) = delete;

  // Why SaveFolder cannot be the save folder of the game at Self (passed over among the games);
  // a message naming SaveFolder as written and the reason. Empty when it can, or when it is "".
  QString Refusal(const QString& SaveFolder, qsizetype Self = -1) const;
  // The same for the save folder of the game at Game, as the list holds it.
  QString RefusalOfGame(qsizetype Game) const;
  // Whether a link below the save folder of the game at Self may lead to Folder.
  bool Allows(const QString& Folder, qsizetype Self) const;

 private:
  struct Data;
  std::unique_ptr<Data> d_;
};

// SaveFolderJudge(CloudFolder, Games).Refusal(SaveFolder, Self), for one folder.
QString SaveFolderRefusal(const QString& SaveFolder, const QString& CloudFolder, const TGameList& Games,
                          qsizetype Self = -1);

// Why CloudFolder cannot be the cloud folder with these games: it is, holds or lies inside one
// of their save folders, one of Sorvane's or the system's folders (as for a save folder), or the
// folder of this computer's own state ($XDG_STATE_HOME), where the safety copies of restores go:
// they must never end up in the cloud. Empty when it can.
QString CloudFolderRefusal(const QString& CloudFolder, const TGameList& Games);

// Why the safety copies of restores cannot be written with this cloud folder ($XDG_STATE_HOME
// and the cloud folder are, hold or lie inside each other); empty when they can.
QString SafetySnapshotsInCloudRefusal(const QString& CloudFolder);

// Where the links below one game's save folder may lead. A backup follows a link to a folder, and
// a restore replaces that folder's contents too, so a link may lead only where the game's save
// folder itself could be (SaveFolderRefusal, for the game at Self): a Wine prefix links its
// "Documents" to the home's, and a restore must never empty that. Made without a game list, the
// rules still keep the user's, Sorvane's and the system's folders out. The judge is made on the
// first question and shared by copies (also across threads).
class LinkRules {
 public:
  LinkRules();
  LinkRules(const QString& CloudFolder, const TGameList& Games, qsizetype Self);
  // Whether a link may lead to Folder (links resolved as far as it exists).
  bool Allows(const QString& Folder) const;
  const QString& CloudFolder() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// Throws EFileError with SaveFolderRefusal's text when the game's save folder is refused; run
// before every backup and restore.
void CheckSaveFolderOrRaise(const QString& CloudFolder, const TGameList& Games, qsizetype GameIndex);
