#pragma once
// The records of the cloud folder's archives, read once per file: a record is looked up again only
// when its archive's name, size or modification time changed.
#include <QHash>
#include <QString>
#include <optional>

#include "engine/archiverecord.h"

class TRecordCache {
 public:
  // The record of the archive Name in Folder, or nullptr when it has none (or cannot be read).
  // damaged, when given, tells whether the file showed itself to be no archive on the way (no end
  // record where one must be, and a central directory that cannot be read).
  const RArchiveRecord* Record(const QString& Folder, const QString& Name, bool* damaged = nullptr);
  // Whether the archive Name in Folder has a central directory that can be read (a file with an
  // archive's name may be truncated or not an archive at all). Read once per name, size and time.
  bool Whole(const QString& Folder, const QString& Name);
  // Forgets names that are not in Names (archives gone from the folder).
  void KeepOnly(const QSet<QString>& Names);
  qsizetype Size() const { return entries.size(); }
  qint64 Reads() const { return reads; }  // how many archives were opened, for the benchmark

 private:
  struct Entry {
    qint64 size = -1, seconds = 0;
    qint32 nanoseconds = 0;
    std::optional<RArchiveRecord> record;
    std::optional<bool> whole;  // not looked at yet
  };
  void CheckWhole(const QString& Folder, const QString& Name, Entry& e);
  // The entry of Name as it is now on disk, read anew when it changed; nullptr when it is gone.
  Entry* Current(const QString& Folder, const QString& Name);
  QString folder;
  QHash<QString, Entry> entries;
  qint64 reads = 0;
};
