#pragma once
// Where an archive comes from, written as a short text in its ZIP archive comment (shown by
// "unzip -z", ignored by readers that do not know it, and never extracted into a save folder):
//
//   Sorvane archive record 1
//   id: <32 hex digits, random>
//   computer: <the tag of the computer that made it>
//   time: <UTC, to the second, e.g. 2026-12-15T13:19:12Z>
//   digest: <SHA-256 of the entries' names, CRC-32s and sizes>
//   parent: <id of the archive the save folder last matched>      (optional)
//   ancestors: <ids of the parent's own ancestors, nearest first> (optional, bounded)
//   yielded-to: <id of another computer's archive taken in its place> (optional)
//
// Clocks of different computers only name files; which of two saves is newer is read from these
// lines.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/zip/zipwriter.h"

// A record larger than this is no record: nothing of ours writes one.
inline constexpr qsizetype kMaxRecordSize = 4096;
// How many ids of a lineage (parent first) a record and a game keep.
inline constexpr qsizetype kMaxLineage = 64;

// The "key: value" lines of a comment whose first line is Header, each key once, printable ASCII
// only, at most kMaxRecordSize bytes; nothing when any of that fails.
std::optional<QHash<QByteArray, QString>> ParseRecordFields(const QByteArray& Comment, const QByteArray& Header);

// Whether Text is a content digest as records carry it (64 lowercase hex digits).
bool IsContentDigest(const QString& Text);

struct RArchiveRecord {
  QString Id;
  QString Computer;
  QDateTime Time;  // UTC, seconds
  QString Digest;
  QStringList Lineage;  // parent first, then older ancestors
  QString YieldedTo;

  // Whether this archive's save descends from the archive with id Other (or is it).
  bool DescendsFrom(const QString& Other) const { return Other == Id || Lineage.contains(Other); }
};

QString NewArchiveId();
// Whether Text can be an id: 32 lower-case hex digits.
bool IsArchiveId(const QString& Text);

QByteArray FormatArchiveRecord(const RArchiveRecord& Record);
// The record in an archive comment; nullopt for anything damaged, oversized or hostile: a missing
// or wrong first line, a bad id, tag, time or digest, an id that repeats (a loop in the ancestry),
// ancestors without a parent, too long a lineage, bytes that are not printable ASCII.
std::optional<RArchiveRecord> ParseArchiveRecord(const QByteArray& Comment);

// The digest of an archive's contents: what it holds, not when or where it was made.
QString ContentDigest(const QList<ZipWrittenEntry>& Entries);
// The digest of an archive on disk, from its central directory (also archives without a record);
// throws EFileError when it cannot be read.
QString ArchiveDigest(const QString& Archive);

// The record of an archive on disk, or nullopt (no record, a damaged one, or an unreadable file).
std::optional<RArchiveRecord> ReadArchiveRecord(const QString& Archive);
