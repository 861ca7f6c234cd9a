#pragma once
// What a save folder last matched (its archive's id, content digest and lineage), kept in the
// comment of the safety copy taken before a restore replaced the folder, so that undoing the
// restore puts the folder's lineage back with its saves: the next backup then names its true
// parent, and other computers see a divergence rather than a plain newer save.
//
//   Sorvane safety copy 1
//   match: <id of the archive the folder last matched>   (absent: no known match)
//   digest: <that archive's content digest>
//   lineage: <its parent and ancestors, nearest first, separated by blanks>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/rgamelist.h"

struct RFolderMatch {
  QString Id;
  QString Digest;
  QStringList Lineage;
  bool operator==(const RFolderMatch&) const = default;
};

RFolderMatch FolderMatchOf(const RGameList& Game);
// Sets the game's LastArchiveId, LastDigest and LastLineage.
void PutFolderMatch(RGameList& Game, const RFolderMatch& Match);

QByteArray FormatFolderMatch(const RFolderMatch& Match);
// nullopt for a comment that is not ours or is damaged (a copy made by an older version has none).
std::optional<RFolderMatch> ParseFolderMatch(const QByteArray& Comment);
// The match kept in the safety copy at Path; nullopt when it has none that reads.
std::optional<RFolderMatch> ReadFolderMatch(const QString& Path);
