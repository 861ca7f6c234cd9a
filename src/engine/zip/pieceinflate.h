#pragma once
// Inflates an entry by its piece table (see piecetable.h) on several threads, each piece written
// at its own place in the output file, a few pieces in memory at a time.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "engine/zip/piecetable.h"
#include "engine/zip/zipprogress.h"

struct PiecedEntry {
  QString archive;  // the archive's path, read here and named in messages
  QString name;     // the entry's name, for messages
  quint64 dataOffset = 0;
  quint32 crc32 = 0;
  const piecetable::PieceTable* table = nullptr;
};

struct PiecedOutput {
  int fd = -1;  // open for writing, empty
  QByteArray path;
};

// Every piece must inflate on its own from exactly its compressed bytes to exactly its length
// and CRC-32; the first that does not stops the work with EFileError (a damaged entry or a CRC
// error), as does a failed read or write. The output file may then hold part of the entry.
void InflateByPieceTable(const PiecedEntry& entry, const PiecedOutput& output, int threads,
                         ZipProgressCounter& progress);
