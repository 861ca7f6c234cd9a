#pragma once
// Reads ZIP archives (ours and those of other tools) for a restore. The whole central directory is
// checked when the archive is opened, before anything is extracted: damaged or truncated
// archives, encrypted entries and compression methods other than stored (0) and deflate (8) are
// refused with EFileError.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "engine/zip/zipprogress.h"

namespace piecetable {
struct PieceTable;
}

struct ZipEntry {
  QString name;         // the name as text, for messages
  QByteArray fileName;  // the name's bytes as a Linux file name (see SafeEntryPath for its reading)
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
  // Where the pieces of an entry our writer cut into pieces start, when its table agrees with the
  // entry (see piecetable.h); such an entry is inflated on every thread.
  std::shared_ptr<const piecetable::PieceTable> pieces;

  bool IsFolder() const;   // name ends in "/" ("\\" too when made on Windows), or a folder attribute
  bool IsSymlink() const;  // unix mode of a symbolic link
  bool HasUnixMode() const;
  quint32 UnixMode() const;  // mode bits from the external attributes (0 when none)
};

struct ZipExtractOptions {
  int threads = 0;  // entries are extracted on this many threads (0: one per core, at most 8)
  // Entries up to this size are inflated as one buffer (fewer when many threads share the memory
  // for it); larger ones are streamed through small buffers, so memory stays bounded.
  qint64 wholeEntryLimit = 8LL << 20;
  // Told the bytes extracted so far against the entries' total size.
  ZipProgress progress;
};

// Reads and checks the central directory of archive and every entry's local header against it
// (name, flags, method, CRC-32 and sizes where the local header holds them, or else the data
// descriptor after the data); throws EFileError when it is missing, damaged, inconsistent, or
// holds an encrypted entry or an unsupported method.
// Names flagged UTF-8 and names of archives made on Unix (or any system but DOS and Windows) are
// taken as the bytes they are; unflagged names of archives made on DOS or Windows are code page
// 437 (or Info-ZIP's Unicode path field where it matches), turned into UTF-8.
QList<ZipEntry> ListArchive(const QString& archive);

// The path below a target folder where an entry named name would be extracted, with "/"
// separators and no "." or empty segments ("sub/../x" is "x"); empty when the entry is skipped
// because its name is absolute, climbs out of the folder with "..", holds a NUL byte, or is empty. Only with
// windowsReadings (archives made on DOS or Windows) does "\" count as a separator and "X:" as a drive
// (skipped); on Linux both are ordinary characters of a file name.
QByteArray SafeEntryPath(const QByteArray& name, bool windowsReadings);

// Extracts every entry of archive into targetFolder (created when missing): folder entries create
// folders, files are decompressed, their CRC-32 checked, and their modification time and (where
// the archive holds one) unix mode restored. Entries with an unsafe name (see SafeEntryPath) and
// symbolic links are skipped, and nothing is ever written outside targetFolder. Throws EFileError
// on any failure; targetFolder may then hold part of the archive, so callers extract into a
// temporary folder and discard it on failure.
// Only entries below prefix (a safe relative path ending in "/", or empty for all) are taken, with
// prefix removed from their names.
void ExtractAll(const QString& archive, const QString& targetFolder, const ZipExtractOptions& options = {});
void ExtractAll(const QString& archive, const QByteArray& targetFolder, const QByteArray& prefix,
                const ZipExtractOptions& options = {});

// The archive comment of the end record, read from the file's last bytes only, when it holds at
// most maxSize bytes; nullopt when the file cannot be read, has no end record there, or the
// comment is longer. Never throws.
std::optional<QByteArray> ReadArchiveComment(const QString& archive, qsizetype maxSize);
// The same on the file's last bytes (tail), for the fuzz target.
std::optional<QByteArray> ArchiveCommentFromTail(const QByteArray& tail, qsizetype maxSize);
