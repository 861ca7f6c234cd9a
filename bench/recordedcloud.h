#pragma once
// A cloud folder of archives with records, as the sweep and the command line meet it after a
// long use: the archives are empty (an end record whose comment is the record), the work being
// in the names and records.
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include "common/archivename.h"
#include "engine/archiverecord.h"
#include "engine/rgamelist.h"

namespace recordedcloud {

// A ZIP archive with no entries: the end record and the record as its comment.
inline QByteArray EmptyArchive(const QByteArray& comment) {
  QByteArray e("PK\x05\x06", 4);
  e += QByteArray(16, '\0');
  e += char(comment.size() & 0xff);
  e += char(comment.size() >> 8);
  return e + comment;
}

// Writes Count archives of Game (number G of the set) into Cloud, each descending from the one
// before, and matches Game to the last; false when one cannot be written. Newest gets the
// latest archive's time.
inline bool WriteGameArchives(const QString& Cloud, RGameList& Game, int G, int Count, TDateTime& Newest) {
  QStringList lineage;
  Newest = 0.0;
  for (int k = 0; k < Count; ++k) {
    RArchiveRecord r;
    r.Id = NewArchiveId();
    r.Computer = QStringLiteral("bench-0badc0de");
    r.Time = QDateTime::currentDateTimeUtc();
    r.Digest = ContentDigest({});
    r.Lineage = lineage.mid(0, kMaxLineage);
    const TDateTime t = EncodeDateTime({2026, 1 + k % 12, 1 + G % 28, k % 24, G % 60});
    QFile f(Cloud + u'/' + BackupFileName(Game.Process, t));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(EmptyArchive(FormatArchiveRecord(r)));
    lineage.prepend(r.Id);
    Game.LastArchiveId = r.Id;
    Game.LastDigest = r.Digest;
    Game.LastLineage = r.Lineage;
    Newest = std::max(Newest, t);
  }
  return true;
}

}  // namespace recordedcloud
