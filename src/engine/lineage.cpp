/*
 * Ties a game's save folder to the archives it came from, through ids and a content digest kept in
 * the game list entry. A new backup's record takes the entry's last match and ancestors as its
 * lineage; recording a match replaces those fields, while merging keeps a known match and widens
 * its ancestry. Digests are computed from the files themselves, to compare with those in records.
 */
#include "engine/lineage.h"

#include <libdeflate.h>

#include <QFileInfo>
#include <QSysInfo>
#include <QTimeZone>

#include "common/errors.h"
#include "engine/savefiles.h"
#include "platform/machinetag.h"
#include "platform/rawfiles.h"

QString ComputerTag(const AppState& State) {
  if (!State.ComputerTag.isEmpty()) return State.ComputerTag;
  QString host;
  for (const QChar c : QSysInfo::machineHostName().left(40))
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-') host += c;
  const QString tag = QString::fromLatin1(platform::MachineTag().c_str());
  return host.isEmpty() ? tag : host + u'-' + tag;
}

RArchiveRecord NewRecordFor(const AppState& State, const RGameList& Game) {
  RArchiveRecord r;
  r.Id = NewArchiveId();
  r.Computer = ComputerTag(State);
  // Now() is the (injectable) local clock; the record keeps it in UTC, to the second.
  r.Time = ToQDateTime(Now()).toUTC();
  r.Time.setTime(QTime(r.Time.time().hour(), r.Time.time().minute(), r.Time.time().second()));
  // The last match must stay first: SetAsideArchives reads Lineage.first() as the parent.
  if (!Game.LastArchiveId.isEmpty()) r.Lineage = (QStringList{Game.LastArchiveId} + Game.LastLineage).mid(0, kMaxLineage);
  return r;
}

void RecordLastMatch(RGameList& Game, const std::optional<RArchiveRecord>& Record) {
  Game.LastArchiveId = Record ? Record->Id : QString();
  Game.LastDigest = Record ? Record->Digest : QString();
  Game.LastLineage = Record ? Record->Lineage : QStringList();
}

void MergeIntoLineage(RGameList& Game, const RArchiveRecord& Record) {
  if (Game.LastArchiveId.isEmpty()) {
    RecordLastMatch(Game, Record);
    return;
  }
  // The merged archive first: it is the one a bounded lineage must not lose.
  QStringList merged;
  for (const QString& id : QStringList{Record.Id} + Game.LastLineage + Record.Lineage)
    if (id != Game.LastArchiveId && !merged.contains(id)) merged << id;
  // Leaves one place for LastArchiveId, which NewRecordFor puts in front: with match A, ancestors
  // [B] and a merged C whose lineage is [B, D], this gives [C, B, D] and the next record [A, C, B,
  // D].
  Game.LastLineage = merged.mid(0, kMaxLineage - 1);
}

std::optional<QString> SourcesDigest(const QList<ZipSource>& Sources) {
  QList<ZipWrittenEntry> entries;
  static constexpr qint64 kStep = 256 << 10;
  QByteArray buffer(kStep, Qt::Uninitialized);
  for (const ZipSource& s : Sources) {
    std::string error;
    const int fd = platform::OpenForReading(s.path.toStdString(), error);
    if (fd < 0) return std::nullopt;
    quint32 crc = 0;
    qint64 at = 0;
    qint64 n;
    while ((n = platform::ReadAt(fd, at, buffer.data(), kStep, error)) > 0) {
      crc = quint32(libdeflate_crc32(crc, buffer.constData(), size_t(n)));
      at += n;
    }
    // Closed before n is checked, so that a failed read (negative n) does not leak the descriptor.
    platform::Close(fd, error);
    if (n < 0) return std::nullopt;
    entries.append({s.name, crc, quint64(at)});
  }
  return ContentDigest(entries);
}

std::optional<QString> SaveFolderDigest(const QString& SaveFolder, const LinkRules& Links) {
  if (SaveFolder.isEmpty()) return std::nullopt;
  // The digest of no files is a real value that can be compared; nullopt means unknown.
  if (!QFileInfo(SaveFolder).isDir()) return ContentDigest({});
  try {
    return SourcesDigest(ListSaveFiles(ResolvedSaveFolder(SaveFolder), Links));
  } catch (const SorvaneError&) {
    return std::nullopt;
  }
}
