#include "engine/snapshotmatch.h"

#include <QSet>
#include <algorithm>

#include "engine/archiverecord.h"
#include "engine/zip/zipreader.h"

namespace {
const QByteArray kHeader = "Sorvane safety copy 1";
}  // namespace

RFolderMatch FolderMatchOf(const RGameList& Game) {
  return {Game.LastArchiveId, Game.LastDigest, Game.LastLineage};
}

void PutFolderMatch(RGameList& Game, const RFolderMatch& Match) {
  Game.LastArchiveId = Match.Id;
  Game.LastDigest = Match.Digest;
  Game.LastLineage = Match.Lineage;
}

QByteArray FormatFolderMatch(const RFolderMatch& Match) {
  QByteArray out = kHeader + '\n';
  if (Match.Id.isEmpty()) return out;
  out += "match: " + Match.Id.toLatin1() + '\n';
  if (!Match.Digest.isEmpty()) out += "digest: " + Match.Digest.toLatin1() + '\n';
  const QStringList lineage = Match.Lineage.mid(0, kMaxLineage);
  if (!lineage.isEmpty()) out += "lineage: " + lineage.join(u' ').toLatin1() + '\n';
  return out;
}

std::optional<RFolderMatch> ParseFolderMatch(const QByteArray& Comment) {
  const auto fields = ParseRecordFields(Comment, kHeader);
  if (!fields) return std::nullopt;
  RFolderMatch m;
  m.Id = fields->value("match");
  m.Digest = fields->value("digest");
  const QString lineage = fields->value("lineage");
  if (m.Id.isEmpty()) return m.Digest.isEmpty() && lineage.isEmpty() ? std::optional(m) : std::nullopt;
  if (!IsArchiveId(m.Id) || (!m.Digest.isEmpty() && !IsContentDigest(m.Digest))) return std::nullopt;
  if (!lineage.isEmpty()) m.Lineage = lineage.split(u' ');
  if (m.Lineage.size() > kMaxLineage) return std::nullopt;
  QSet<QString> ids{m.Id};
  for (const QString& id : std::as_const(m.Lineage)) {
    if (!IsArchiveId(id) || ids.contains(id)) return std::nullopt;
    ids.insert(id);
  }
  return m;
}

std::optional<RFolderMatch> ReadFolderMatch(const QString& Path) {
  const std::optional<QByteArray> comment = ReadArchiveComment(Path, kMaxRecordSize);
  if (!comment) return std::nullopt;
  return ParseFolderMatch(*comment);
}
