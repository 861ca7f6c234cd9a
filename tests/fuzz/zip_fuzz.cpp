// The ZIP reader on any bytes: list the archive, then extract it into a fresh folder; and the piece
// table's checks on the same bytes. Refusals are EFileError; anything written outside the target
// folder aborts (see writeguard).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>

#include "common/errors.h"
#include "engine/archiverecord.h"
#include "engine/zip/piecetable.h"
#include "engine/zip/zipformat.h"
#include "engine/zip/zipreader.h"
#include "writeguard.h"

namespace {
// Extracted files may come without any permission; give them back so the folder can go.
void RemoveAll(const QString& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = QFile::encodeName(folder).toStdString();
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root, ec);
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
  (void)ParseArchiveRecord(QByteArray(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, 8192))));
  // The piece table's checks straight on the bytes, against an entry told by the first 21 of them
  // (the archives below reach them only where their table survived the mutation).
  if (size >= 21) {
    const uchar* facts = reinterpret_cast<const uchar*>(data);
    (void)piecetable::Read(QByteArrayView(data + 21, qsizetype(size - 21)),
                           {zipformat::Get64(facts), zipformat::Get64(facts + 8),
                            zipformat::Get32(facts + 16), (facts[20] & 1) != 0});
  }
  try {
    (void)ListArchive(archive);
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
