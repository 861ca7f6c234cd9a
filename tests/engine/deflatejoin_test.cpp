// Pieces compressed apart and joined must make one deflate stream that zlib inflates to the whole:
// every kind of block libdeflate writes (stored, fixed, dynamic) may end a piece.
#include "engine/zip/deflatejoin.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <QByteArray>
#include <memory>

#include "ziptools.h"

namespace {

QByteArray Inflate(const QByteArray& packed, qsizetype expected) {
  QByteArray out(expected + 1, '\0');
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
  z.avail_in = uInt(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int rc = inflate(&z, Z_FINISH);
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
  out.truncate(qsizetype(z.total_out));
  inflateEnd(&z);
  return out;
}

QByteArray Joined(const QByteArray& data, qsizetype piece, int level) {
  std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> c(
      libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  QByteArray out;
  for (qsizetype at = 0; at < data.size() || at == 0; at += piece) {
    const qsizetype n = std::min(piece, data.size() - at);
    const bool last = at + n >= data.size();
    const size_t bound = libdeflate_deflate_compress_bound(c.get(), size_t(n)) + deflatejoin::kJoinSlack;
    QByteArray packed(qsizetype(bound), '\0');
    size_t size =
        libdeflate_deflate_compress(c.get(), data.constData() + at, size_t(n), packed.data(), bound);
    EXPECT_GT(size, 0u);
    if (!last)
      size = deflatejoin::EndForJoining(reinterpret_cast<unsigned char*>(packed.data()), size, bound);
    EXPECT_GT(size, 0u);
    out += packed.left(qsizetype(size));
    if (last) break;
  }
  return out;
}

TEST(DeflateJoinTest, JoinedPiecesInflateToTheWhole) {
  QByteArray mixed = TextBytes(200000);
  mixed.insert(70000, RandomBytes(90000, 7));  // a stored stretch longer than one stored block
  QByteArray repeats(150000, 'a');             // long matches, distances across the piece
  struct Case {
    const char* label;
    QByteArray data;
  } cases[] = {
      {"text", TextBytes(300000)}, {"random", RandomBytes(150000, 8)}, {"mixed", mixed},
      {"repeats", repeats},        {"tiny", QByteArray("x")},          {"empty", QByteArray()},
  };
  // Level 0 writes only stored blocks, 1 mostly fixed ones for small pieces, 6 and 12 dynamic ones.
  for (const Case& c : cases) {
    for (int level : {0, 1, 6, 12}) {
      for (qsizetype piece : {1, 7, 100, 4096, 65536, 1 << 20}) {
        SCOPED_TRACE(testing::Message() << c.label << " level " << level << " piece " << piece);
        EXPECT_EQ(Inflate(Joined(c.data, piece, level), c.data.size()), c.data);
      }
    }
  }
}

TEST(DeflateJoinTest, MalformedStreamsAreRefused) {
  unsigned char buffer[64] = {};
  buffer[0] = 0x07;  // final block of the reserved type 3
  EXPECT_EQ(deflatejoin::EndForJoining(buffer, 1, sizeof buffer), 0u);
  const unsigned char stored[] = {0x01, 0x05, 0x00, 0x00, 0x00};  // LEN 5 with a wrong NLEN
  std::memcpy(buffer, stored, sizeof stored);
  EXPECT_EQ(deflatejoin::EndForJoining(buffer, sizeof stored, sizeof buffer), 0u);
  const unsigned char cut[] = {0x01, 0x05, 0x00, 0xfa, 0xff, 'a'};  // stored block cut short
  std::memcpy(buffer, cut, sizeof cut);
  EXPECT_EQ(deflatejoin::EndForJoining(buffer, sizeof cut, sizeof buffer), 0u);
  buffer[0] = 0x03;  // an empty fixed block, but no room for the marker
  buffer[1] = 0x00;
  EXPECT_EQ(deflatejoin::EndForJoining(buffer, 2, 4), 0u);
}

}  // namespace
