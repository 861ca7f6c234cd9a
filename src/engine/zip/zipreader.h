#pragma once
// Reads ZIP archives (ours and those of other tools) for a restore. The whole central directory is
// checked when the archive is opened, before anything is extracted: damaged or truncated
// archives, encrypted entries and compression methods other than stored (0) and deflate (8) are
// refused with EFileError.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

struct ZipEntry {
  QString name;  // as stored in the archive (decoded to text), "/" between folder names
  quint16 versionMadeBy = 0;
  quint16 flags = 0;
  quint16 method = 0;
  quint32 crc32 = 0;
  quint64 compressedSize = 0;
  quint64 uncompressedSize = 0;
  quint64 localHeaderOffset = 0;
  quint64 dataOffset = 0;  // where the entry's data starts, from its local header
  quint32 externalAttributes = 0;
  QDateTime modified;  // exact when the archive holds an NTFS or extended timestamp, else DOS time

  bool IsFolder() const;   // name ends in "/" (or a folder attribute)
  bool IsSymlink() const;  // unix mode of a symbolic link
  bool HasUnixMode() const;
  quint32 UnixMode() const;  // mode bits from the external attributes (0 when none)
};

struct ZipExtractOptions {
  int threads = 0;  // entries are extracted on this many threads (0: one per core)
  // Entries up to this size are inflated as one buffer; larger ones are streamed in chunks.
  qint64 wholeEntryLimit = 256LL * 1024 * 1024;
};

// Reads and checks the central directory (and every entry's local header) of archive; throws
// EFileError when it is missing, damaged, or holds an encrypted entry or an unsupported method.
QList<ZipEntry> ListArchive(const QString& archive);

// The path below a target folder where an entry would be extracted, with "/" separators and no
// "." or empty segments; empty when the entry is skipped because its name is absolute, holds a
// drive ("C:") or a ".." segment, or is empty. "\" counts as a separator, as Windows tools write.
QString SafeEntryPath(const QString& entryName);

// Extracts every entry of archive into targetFolder (created when missing): folder entries create
// folders, files are decompressed, their CRC-32 checked, and their modification time and (where
// the archive holds one) unix mode restored. Entries with an unsafe name (see SafeEntryPath) and
// symbolic links are skipped, and nothing is ever written outside targetFolder. Throws EFileError
// on any failure; targetFolder may then hold part of the archive, so callers extract into a
// temporary folder and discard it on failure.
void ExtractAll(const QString& archive, const QString& targetFolder, const ZipExtractOptions& options = {});
