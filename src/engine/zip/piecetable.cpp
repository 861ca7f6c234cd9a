/*
 * Builds a piece table while an entry is written, and checks one when an archive is read. Builder
 * fixes the group size up front, Add merges consecutive pieces into groups in stream order, and
 * Field serializes them once every byte is in. Read takes that data without its four-byte header
 * and rejects it unless it adds up to the entry's facts.
 */
#include "engine/zip/piecetable.h"

#include <zlib.h>

#include "engine/zip/zipformat.h"

using namespace zipformat;

namespace piecetable {

namespace {

// Gives the CRC-32 of both parts joined without rereading their bytes; only the second part's
// length is needed.
quint32 Combine(quint32 first, quint32 second, quint64 secondLength) {
  return quint32(crc32_combine(uLong(first), uLong(second), z_off_t(secondLength)));
}

}  // namespace

Builder::Builder(quint64 size, quint64 unit, int maxPieces) : size_(size) {
  if (unit == 0 || maxPieces < 2) return;
  const quint64 pieces = (size + unit - 1) / unit;
  if (pieces < 2) return;
  // Rounded up to keep within maxPieces: 5000 pieces of 1 MiB against 4096 make 2 per group, so
  // 2500 groups.
  const quint64 perGroup = (pieces + quint64(maxPieces) - 1) / quint64(maxPieces);
  // Dividing the limit checks the product before it is formed, so it cannot overflow.
  if (perGroup > kMaxPieceSize / unit) return;
  groupSize_ = perGroup * unit;
  groups_.reserve(size_t((size + groupSize_ - 1) / groupSize_));
}

void Builder::Add(quint64 offset, quint64 length, quint32 crc) {
  if (groupSize_ == 0) return;
  if (inGroup_ == 0) {
    groups_.push_back({offset, crc});
  } else {
    groups_.back().crc = Combine(groups_.back().crc, crc, length);
  }
  inGroup_ += length;
  added_ += length;
  if (inGroup_ > groupSize_) {
    groupSize_ = 0;  // pieces of other sizes than announced: no table
    groups_ = {};
  } else if (inGroup_ == groupSize_) {
    inGroup_ = 0;
  }
}

QByteArray Builder::Field() const {
  // A total other than the announced size means the last piece's length below would be wrong.
  if (groupSize_ == 0 || groups_.size() < 2 || added_ != size_ ||
      qsizetype(groups_.size()) > (kMax16 - kFixedPart) / kPerPiece)
    return {};
  // A full last group works too: with 2 MiB groups, 5 MiB leaves 1 MiB and 4 MiB leaves 2 MiB.
  const quint64 last = size_ - quint64(groups_.size() - 1) * groupSize_;
  QByteArray field;
  field.reserve(4 + kFixedPart + kPerPiece * qsizetype(groups_.size()));
  Put16(field, kExtraId);
  Put16(field, quint16(kFixedPart + kPerPiece * qsizetype(groups_.size())));
  field.append(char(kVersion));
  Put64(field, groupSize_);
  Put64(field, last);
  for (const Piece& g : groups_) {
    Put64(field, g.offset);
    Put32(field, g.crc);
  }
  return field;
}

std::shared_ptr<const PieceTable> Read(QByteArrayView data, const EntryFacts& entry) {
  if (!entry.deflated || data.size() < kFixedPart || (data.size() - kFixedPart) % kPerPiece != 0) return {};
  const uchar* p = reinterpret_cast<const uchar*>(data.data());
  if (p[0] != kVersion) return {};  // a later layout: read in one stream
  auto table = std::make_shared<PieceTable>();
  table->pieceSize = Get64(p + 1);
  table->lastSize = Get64(p + 9);
  table->compressedSize = entry.compressedSize;
  const size_t count = size_t((data.size() - kFixedPart) / kPerPiece);
  if (count < 2 || table->pieceSize > kMaxPieceSize || table->lastSize == 0 ||
      table->lastSize > table->pieceSize)
    return {};
  // count is below 65536 and the sizes below 4 MiB: no overflow.
  if (quint64(count - 1) * table->pieceSize + table->lastSize != entry.uncompressedSize) return {};
  table->pieces.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uchar* at = p + kFixedPart + qsizetype(i) * kPerPiece;
    table->pieces[i] = {Get64(at), Get32(at + 8)};
  }
  // Since each piece ends where the next starts, beginning at 0 makes them cover the compressed
  // data without a gap.
  if (table->pieces[0].offset != 0) return {};
  quint32 crc = 0;
  for (size_t i = 0; i < count; ++i) {
    // Strictly increasing and inside the entry: each piece takes at least one byte, none overlap.
    if (table->pieces[i].offset >= table->PackedEnd(i) ||
        table->PackedSize(i) > MaxPackedSize(table->PlainSize(i)))
      return {};
    crc = i == 0 ? table->pieces[0].crc : Combine(crc, table->pieces[i].crc, table->PlainSize(i));
  }
  if (crc != entry.crc32) return {};
  return table;
}

}  // namespace piecetable
