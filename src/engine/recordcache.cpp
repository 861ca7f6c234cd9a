#include "engine/recordcache.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include "platform/rawfiles.h"

const RArchiveRecord* TRecordCache::Record(const QString& Folder, const QString& Name) {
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
    e.record = ReadArchiveRecord(path);
    ++reads;
  }
  return e.record ? &*e.record : nullptr;
}

void TRecordCache::KeepOnly(const QSet<QString>& Names) {
  for (auto it = entries.begin(); it != entries.end();) it = Names.contains(it.key()) ? std::next(it) : entries.erase(it);
}
