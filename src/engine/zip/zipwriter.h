#pragma once
// Writes the ZIP archives of backups: one entry per file, names relative with "/", deflate at the
// default level or stored when deflate does not make the entry smaller, modification time (DOS
// time plus the extended timestamp for exact seconds) and unix mode, no folder entries, no
// comment, ZIP64 only where sizes, offsets or the entry count need it. Names are the file names'
// own bytes; the UTF-8 flag (bit 11) is set only where those bytes are UTF-8 and not plain ASCII.
// Where the archive's file cannot be written again behind its end, a large file's entry carries
// its CRC and sizes in a data descriptor after its data (bit 3) instead of in its local header.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "engine/zip/zipprogress.h"

struct ZipSource {
  QByteArray name;  // entry name: relative, "/" between folder names, the file name's exact bytes
  QByteArray path;  // the file on disk, its path's exact bytes
  qint64 listedSize = -1;  // its size when it was listed, for the progress display (-1: not known)

  ZipSource() = default;
  ZipSource(QByteArray entryName, QByteArray filePath, qint64 sizeWhenListed = -1)
      : name(std::move(entryName)), path(std::move(filePath)), listedSize(sizeWhenListed) {}
  ZipSource(const QString& entryName, const QString& filePath)
      : name(entryName.toUtf8()), path(QFile::encodeName(filePath)) {}
};

// What the archive holds of one file, once it is packed.
struct ZipWrittenEntry {
  QByteArray name;
  quint32 crc32 = 0;
  quint64 size = 0;
};

struct ZipWriteOptions {
  // Files are compressed in parallel on this many threads (0: one per core, at most 8) and
  // written in order.
  int threads = 0;
  // Files up to this size are compressed as one piece; larger ones are cut into pieces of this
  // size, compressed in parallel and joined into one deflate stream. A handful of pieces are
  // under way at a time, so memory stays bounded whatever the file sizes.
  qint64 chunkSize = 1 << 20;
  // Writes the ZIP64 fields and end records even when nothing needs them (tests use it to check
  // the ZIP64 form without writing 4 GiB).
  bool forceZip64 = false;
  // Writes the archive as for a file that takes its bytes only in order (an rclone mount without
  // a cache, found out when the file is made), even where it could seek: the entries of large
  // files then carry their CRC and sizes after their data. Tests use it to check that form.
  bool writeInOrder = false;
  // Told the bytes of the sources packed so far against their sizes when the list was measured.
  ZipProgress progress;
  // When set, the archive never replaces a file already there, whoever made it: a destination
  // that is taken is handed to this function, and the archive goes in place under the path it
  // returns instead (an empty path gives up with EFileError).
  std::function<QString(const QString& takenPath)> nextFreeName;
  // When set, gives the archive comment (at most 65535 bytes) from the entries as packed.
  std::function<QByteArray(const QList<ZipWrittenEntry>& entries)> comment;
};

// Builds the archive under a temporary name in destination's folder that starts with "." and does
// not end in ".zip" (so no scan for archives picks it up), flushes it to the disk and renames it
// onto destination only when it is complete, replacing any file there unless
// options.nextFreeName is set. Returns the path the archive went under. An empty list gives a valid
// archive with no entries. On any failure (a source that cannot be read or vanished, a folder that
// is missing or not writable, a full disk) the temporary file is removed, an existing destination
// is left untouched, and EFileError is thrown with a text that names the file.
QString WriteArchive(const QString& destination, const QList<ZipSource>& sources,
                     const ZipWriteOptions& options = {});

// The temporary name an archive is built under: hidden, ending in ".part", and carrying this
// computer's tag, so that the clean-up at start can tell its own leftovers from a file another
// computer is still writing into the shared folder.
QString TemporaryArchiveName(const QString& archiveName, quint32 random);
