#pragma once
// Which folders may be a game's save folder. A restore replaces everything a save folder holds,
// so a folder that holds the user's own files, the cloud folder's archives or another game's
// saves must never be one: one "yes" would delete them (and a sync client would then delete the
// archives on every computer).
#include <QString>

#include "engine/rgamelist.h"

// Why SaveFolder cannot be a save folder, as a message that names the folder and the reason;
// empty when it can. Refused: "/", the home folder or a folder holding it, a user folder
// (platform::UserDataFolders) or a folder holding one, the cloud folder or a folder inside or
// holding it, and another game's save folder or a folder inside or holding it. Games: the list
// to compare with; the entry at Self (the game being checked) and entries without a save folder
// are passed over. Links are resolved (a Wine prefix's "Documents" is the home's), and the
// parts of a path that do not exist yet are taken as written. An empty SaveFolder is not
// judged here (an empty text names no folder).
QString SaveFolderRefusal(const QString& SaveFolder, const QString& CloudFolder, const TGameList& Games,
                          qsizetype Self = -1);

// Why CloudFolder cannot be the cloud folder with these games: it is, holds or lies inside one
// of their save folders. Empty when it can.
QString CloudFolderRefusal(const QString& CloudFolder, const TGameList& Games);

// Where the links below one game's save folder may lead. A backup follows a link to a folder, and
// a restore replaces that folder's contents too, so a link may lead only where the game's save
// folder itself could be (SaveFolderRefusal, for the game at Self): a Wine prefix links its
// "Documents" to the home's, and a restore must never empty that. Made without a game list, the
// rules still keep the user's own folders (the root, the home folder and its user folders) out.
class LinkRules {
 public:
  LinkRules() = default;
  LinkRules(const QString& CloudFolder, const TGameList& Games, qsizetype Self)
      : cloudFolder_(CloudFolder), games_(Games), self_(Self) {}
  // Whether a link may lead to Folder (links resolved as far as it exists).
  bool Allows(const QString& Folder) const;

 private:
  QString cloudFolder_;
  TGameList games_;
  qsizetype self_ = -1;
};

// Throws EFileError with SaveFolderRefusal's text when the game's save folder is refused; run
// before every backup and restore.
void CheckSaveFolderOrRaise(const QString& CloudFolder, const TGameList& Games, qsizetype GameIndex);

// The real path of Folder: absolute, cleaned, with links resolved as far as it exists.
QString RealFolderPath(const QString& Folder);
