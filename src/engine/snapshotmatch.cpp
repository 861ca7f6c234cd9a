#include "engine/snapshotmatch.h"

#include <QSet>
#include <algorithm>

#include "engine/archiverecord.h"
#include "engine/zip/zipreader.h"

namespace {
const QByteArray kHeader = "Sorvane safety copy 1";

bool IsDigest(const QString& s) {
  return s.size() == 64 && std::all_of(s.cbegin(), s.cend(), [](QChar c) {
           return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
         });
}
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
  if (Comment.size() > kMaxRecordSize) return std::nullopt;
  for (const char c : Comment)
    if (c != '\n' && (uchar(c) < 0x20 || uchar(c) > 0x7e)) return std::nullopt;
  const QList<QByteArray> lines = Comment.split('\n');
  if (lines.first() != kHeader) return std::nullopt;
  RFolderMatch m;
  QString lineage;
  QSet<QByteArray> seen;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(": ");
    if (colon <= 0) return std::nullopt;
    const QByteArray key = line.left(colon);
    if (seen.contains(key)) return std::nullopt;
    seen.insert(key);
    const QString value = QString::fromLatin1(line.mid(colon + 2));
    if (key == "match")
      m.Id = value;
    else if (key == "digest")
      m.Digest = value;
    else if (key == "lineage")
      lineage = value;
  }
  if (m.Id.isEmpty()) return m.Digest.isEmpty() && lineage.isEmpty() ? std::optional(m) : std::nullopt;
  if (!IsArchiveId(m.Id) || (!m.Digest.isEmpty() && !IsDigest(m.Digest))) return std::nullopt;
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
