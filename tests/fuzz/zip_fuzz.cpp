// The ZIP reader on any bytes: list the archive, then extract it into a fresh folder; and the piece
// table's checks on the same bytes. Refusals are EFileError; anything written outside the target
// folder aborts (see writeguard).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "common/errors.h"
#include "engine/archiverecord.h"
#include "engine/droppedentries.h"
#include "engine/zip/piecetable.h"
#include "engine/zip/zipformat.h"
#include "engine/zip/zipreader.h"
#include "platform/rawfiles.h"
#include "writeguard.h"

namespace {
// Extracted files may come without any permission, and a deep entry's folders may go deeper than a
// path can name: the platform's removal takes both.
void RemoveAll(const QString& folder) {
  std::string ignored;
  platform::RemoveTree(QFile::encodeName(folder).toStdString(), ignored);
}
}  // namespace

// Writes are flushed to disk; a memory file system keeps the runs fast.
QString ScratchFolder() {
  return QFileInfo("/dev/shm").isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QTemporaryDir base(ScratchFolder() + "/sorvane-zip-fuzz-XXXXXX");  // gone at exit
  QTemporaryDir sandbox(base.path() + "/run-XXXXXX");
  if (!sandbox.isValid()) return 0;
  sandbox.setAutoRemove(false);
  const QString archive = sandbox.path() + "/in.zip";
  {
    QFile f(archive);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  // The record in the archive comment, and the same bytes taken as a comment themselves: damaged,
  // oversized or hostile records are no record, never a crash or a hang.
  (void)ReadArchiveRecord(archive);
  (void)ParseArchiveRecord(
      QByteArray(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, 8192))));
  // The piece table's checks straight on the bytes, against an entry told by the first 21 of them
  // (the archives below reach them only where their table survived the mutation).
  if (size >= 21) {
    const uchar* facts = reinterpret_cast<const uchar*>(data);
    (void)piecetable::Read(QByteArrayView(data + 21, qsizetype(size - 21)),
                           {zipformat::Get64(facts), zipformat::Get64(facts + 8),
                            zipformat::Get32(facts + 16), (facts[20] & 1) != 0});
  }
  // What a restore would have to leave out, judged before it asks: deep and wide names alike.
  try {
    (void)DroppedEntries(ListArchive(archive), {qsizetype(size % 64), size % 3 == 0});
  } catch (const EFileError&) {
  }
  const QString target = sandbox.path() + "/deep/er/out";  // room for "../" to show
  QDir().mkpath(sandbox.path() + "/deep/er");
  ZipExtractOptions options;
  options.threads = 1;
  if (size % 2) options.wholeEntryLimit = 1024;  // the streamed path too
  writeguard::Allow(QFile::encodeName(target).toStdString());
  try {
    ExtractAll(archive, target, options);
  } catch (const EFileError&) {
  }
  writeguard::Allow({});
  RemoveAll(sandbox.path());
  return 0;
}
