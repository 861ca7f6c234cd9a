#include "engine/recordcache.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include "common/errors.h"
#include "engine/zip/zipreader.h"
#include "platform/rawfiles.h"

TRecordCache::Entry* TRecordCache::Current(const QString& Folder, const QString& Name) {
  if (Folder != folder) {  // another cloud folder: nothing known holds
    entries.clear();
    folder = Folder;
  }
  const QString path = QDir(Folder).filePath(Name);
  platform::NodeInfo info;
  std::string error;
  if (!platform::Inspect(QFile::encodeName(path).toStdString(), true, info, error) ||
      info.type != platform::NodeType::File) {
    entries.remove(Name);
    return nullptr;
  }
  Entry& e = entries[Name];
  if (e.size != info.size || e.seconds != info.modifiedSeconds || e.nanoseconds != info.modifiedNanoseconds) {
    e.size = info.size;
    e.seconds = info.modifiedSeconds;
    e.nanoseconds = info.modifiedNanoseconds;
    const std::optional<QByteArray> comment = ReadArchiveComment(path, kMaxRecordSize);
    e.record = comment ? ParseArchiveRecord(*comment) : std::nullopt;
    e.whole.reset();
    // No end record in the file's last bytes: junk or a partial copy, unless it is an archive with
    // a long comment of some other program's. Only the central directory tells.
    if (!comment) CheckWhole(Folder, Name, e);
    ++reads;
  }
  return &e;
}

void TRecordCache::CheckWhole(const QString& Folder, const QString& Name, Entry& e) {
  try {
    ListArchive(QDir(Folder).filePath(Name));
    e.whole = true;
  } catch (const SorvaneError&) {
    e.whole = false;
  }
}

const RArchiveRecord* TRecordCache::Record(const QString& Folder, const QString& Name, bool* damaged) {
  Entry* e = Current(Folder, Name);
  if (damaged) *damaged = e && e->whole == false;
  return e && e->record ? &*e->record : nullptr;
}

bool TRecordCache::Whole(const QString& Folder, const QString& Name) {
  Entry* e = Current(Folder, Name);
  if (!e) return true;  // gone: whatever looks for it next says so
  if (!e->whole) CheckWhole(Folder, Name, *e);
  return *e->whole;
}

void TRecordCache::KeepOnly(const QSet<QString>& Names) {
  for (auto it = entries.begin(); it != entries.end();) it = Names.contains(it.key()) ? std::next(it) : entries.erase(it);
}
