#pragma once
// The piece table of an entry our writer cut into pieces (see deflatejoin.h): where each piece
// starts in the entry's deflate stream, how much it inflates to and its CRC-32, so that a restore
// can inflate the pieces on several cores at once. It travels in a private extra field of the
// central directory, which other tools skip. Layout and choices: docs/zip-piece-table.md.
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace piecetable {

constexpr quint16 kExtraId = 0x5450;  // "PT" in the file, unassigned in PKWARE's list
constexpr quint8 kVersion = 1;
constexpr qsizetype kFixedPart = 1 + 8 + 8;  // version, piece size, last piece size
constexpr qsizetype kPerPiece = 8 + 4;       // compressed offset, CRC-32

// Pieces beyond this count are grouped, consecutive ones together: a 4 GiB file in 1 MiB pieces
// still fits, and the table (48 KiB) leaves room in the 64 KiB extra field for the other fields.
constexpr int kMaxPieces = 4096;
// A restore holds one piece and its packed bytes per thread: larger groups get no table.
constexpr quint64 kMaxPieceSize = 4ULL << 20;

struct Piece {
  quint64 offset = 0;  // where its compressed bytes start, counted from the entry's data
  quint32 crc = 0;     // of what it inflates to
};

// A table that agrees with its entry in every respect (see Read).
struct PieceTable {
  quint64 pieceSize = 0;  // what every piece but the last inflates to
  quint64 lastSize = 0;
  quint64 compressedSize = 0;  // the entry's
  std::vector<Piece> pieces;

  quint64 PlainOffset(size_t i) const { return quint64(i) * pieceSize; }
  quint64 PlainSize(size_t i) const { return i + 1 == pieces.size() ? lastSize : pieceSize; }
  // A piece's compressed bytes run up to where the next one starts, the last one's to the end.
  quint64 PackedEnd(size_t i) const { return i + 1 == pieces.size() ? compressedSize : pieces[i + 1].offset; }
  quint64 PackedSize(size_t i) const { return PackedEnd(i) - pieces[i].offset; }
};

// The most compressed bytes a piece of plain bytes may take: deflate's stored blocks and our
// joins add a little; anything more is a damaged table, whose pieces would not fit in memory.
constexpr quint64 MaxPackedSize(quint64 plain) { return plain + plain / 8 + 64; }

// What the central directory says of the entry a table belongs to.
struct EntryFacts {
  quint64 compressedSize = 0;
  quint64 uncompressedSize = 0;
  quint32 crc32 = 0;
  bool deflated = false;
};

// Gathers the table while the writer streams an entry's pieces, grouping them when there are
// more than maxPieces. Memory stays bounded whatever the file's size.
class Builder {
 public:
  // size: the entry's uncompressed size; unit: what every piece but the last holds.
  Builder(quint64 size, quint64 unit, int maxPieces = kMaxPieces);
  // The next piece in order: where its compressed bytes start, its plain length and CRC-32.
  void Add(quint64 offset, quint64 length, quint32 crc);
  // The whole extra field (header ID and length included), or empty when the entry gets no
  // table: fewer than two pieces, or pieces too large even when grouped.
  QByteArray Field() const;

 private:
  quint64 size_ = 0;
  quint64 groupSize_ = 0;  // 0: no table
  quint64 added_ = 0;
  quint64 inGroup_ = 0;
  std::vector<Piece> groups_;
};

// The table in an extra field's data (after its ID and length) when it agrees with the entry:
// known version, first piece at 0, offsets strictly increasing and inside the compressed data,
// no piece larger than the limits above, lengths summing to the entry's size, CRC-32s combining
// to the entry's. Null otherwise: such an entry is read in one stream, never by its table.
std::shared_ptr<const PieceTable> Read(QByteArrayView data, const EntryFacts& entry);

}  // namespace piecetable
