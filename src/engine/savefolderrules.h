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

// Whether Folder (a real path) may be written through by a restore or packed by a backup when a
// link below a save folder leads to it: the same rules as SaveFolderRefusal, for the game at Self.
bool LinkTargetAllowed(const QString& Folder, const QString& CloudFolder, const TGameList& Games,
                       qsizetype Self);

// Throws EFileError with SaveFolderRefusal's text when the game's save folder is refused; run
// before every backup and restore.
void CheckSaveFolderOrRaise(const QString& CloudFolder, const TGameList& Games, qsizetype GameIndex);

// The real path of Folder: absolute, cleaned, with links resolved as far as it exists.
QString RealFolderPath(const QString& Folder);
