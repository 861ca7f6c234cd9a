#include "engine/archiverecord.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

#include "engine/zip/zipreader.h"

namespace {
const QByteArray kHeader = "Sorvane archive record 1";

bool IsHex(const QString& s, qsizetype length) {
  if (s.size() != length) return false;
  return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

bool IsTag(const QString& s) {
  if (s.isEmpty() || s.size() > 64) return false;
  return std::all_of(s.cbegin(), s.cend(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' ||
           c == u'_' || c == u'.';
  });
}
}  // namespace

QString NewArchiveId() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString id;
  for (quint32 w : words) id += QStringLiteral("%1").arg(w, 8, 16, QChar(u'0'));
  return id;
}

bool IsArchiveId(const QString& Text) { return IsHex(Text, 32); }

QByteArray FormatArchiveRecord(const RArchiveRecord& r) {
  QByteArray out = kHeader + '\n';
  out += "id: " + r.Id.toLatin1() + '\n';
  out += "computer: " + r.Computer.toLatin1() + '\n';
  out += "time: " + r.Time.toUTC().toString(Qt::ISODate).toLatin1() + '\n';
  out += "digest: " + r.Digest.toLatin1() + '\n';
  const QStringList lineage = r.Lineage.mid(0, kMaxLineage);
  if (!lineage.isEmpty()) {
    out += "parent: " + lineage.first().toLatin1() + '\n';
    if (lineage.size() > 1) out += "ancestors: " + lineage.mid(1).join(u' ').toLatin1() + '\n';
  }
  if (!r.YieldedTo.isEmpty()) out += "yielded-to: " + r.YieldedTo.toLatin1() + '\n';
  return out;
}

std::optional<QHash<QByteArray, QString>> ParseRecordFields(const QByteArray& Comment, const QByteArray& Header) {
  if (Comment.size() > kMaxRecordSize) return std::nullopt;
  for (char c : Comment)
    if (c != '\n' && (uchar(c) < 0x20 || uchar(c) > 0x7e)) return std::nullopt;  // also invalid UTF-8
  const QList<QByteArray> lines = Comment.split('\n');
  if (lines.isEmpty() || lines.first() != Header) return std::nullopt;
  QHash<QByteArray, QString> fields;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(": ");
    if (colon <= 0) return std::nullopt;
    const QByteArray key = line.left(colon);
    if (fields.contains(key)) return std::nullopt;
    fields.insert(key, QString::fromLatin1(line.mid(colon + 2)));
  }
  return fields;
}

bool IsContentDigest(const QString& Text) { return IsHex(Text, 64); }

std::optional<RArchiveRecord> ParseArchiveRecord(const QByteArray& Comment) {
  const auto fields = ParseRecordFields(Comment, kHeader);
  if (!fields) return std::nullopt;
  // Other keys are a later version's, ignored.
  RArchiveRecord r;
  r.Id = fields->value("id");
  r.Computer = fields->value("computer");
  const QString time = fields->value("time");
  r.Digest = fields->value("digest");
  const QString parent = fields->value("parent"), ancestors = fields->value("ancestors");
  r.YieldedTo = fields->value("yielded-to");
  if (!IsArchiveId(r.Id) || !IsTag(r.Computer) || !IsHex(r.Digest, 64)) return std::nullopt;
  if (time.size() != 20 || !time.endsWith(u'Z')) return std::nullopt;
  r.Time = QDateTime::fromString(time, Qt::ISODate);
  if (!r.Time.isValid()) return std::nullopt;
  r.Time = r.Time.toUTC();
  if (!parent.isEmpty()) r.Lineage << parent;
  else if (!ancestors.isEmpty()) return std::nullopt;
  if (!ancestors.isEmpty()) r.Lineage += ancestors.split(u' ');
  if (r.Lineage.size() > kMaxLineage) return std::nullopt;
  QSet<QString> ids{r.Id};
  for (const QString& id : r.Lineage) {
    if (!IsArchiveId(id) || ids.contains(id)) return std::nullopt;  // a loop or a repeat
    ids.insert(id);
  }
  if (!r.YieldedTo.isEmpty() && (!IsArchiveId(r.YieldedTo) || r.YieldedTo == r.Id)) return std::nullopt;
  return r;
}

QString ContentDigest(const QList<ZipWrittenEntry>& Entries) {
  QList<ZipWrittenEntry> sorted = Entries;
  std::sort(sorted.begin(), sorted.end(),
            [](const ZipWrittenEntry& a, const ZipWrittenEntry& b) { return a.name < b.name; });
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const ZipWrittenEntry& e : sorted) {
    hash.addData(e.name);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(QByteArray::number(e.crc32, 16) + ' ' + QByteArray::number(e.size) + '\n');
  }
  return QString::fromLatin1(hash.result().toHex());
}

QString ArchiveDigest(const QString& Archive) {
  QList<ZipWrittenEntry> entries;
  for (const ZipEntry& e : ListArchive(Archive))
    if (!e.IsFolder()) entries.append({e.fileName, e.crc32, e.uncompressedSize});
  return ContentDigest(entries);
}

std::optional<RArchiveRecord> ReadArchiveRecord(const QString& Archive) {
  const std::optional<QByteArray> comment = ReadArchiveComment(Archive, kMaxRecordSize);
  if (!comment) return std::nullopt;
  return ParseArchiveRecord(*comment);
}
