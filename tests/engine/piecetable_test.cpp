// The piece table lets a restore inflate a large entry on every core: the pieces it names must
// inflate on their own to the whole file, and a table that disagrees with its entry, or lies about
// its pieces, must never bring back a file other than the one that was saved.
#include "engine/zip/piecetable.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <QFile>
#include <functional>
#include <memory>

#include "common/errors.h"
#include "engine/savefiles.h"
#include "engine/zip/deflatejoin.h"
#include "engine/zip/pieceinflate.h"
#include "engine/zip/zipformat.h"
#include "engine/zip/zipreader.h"
#include "engine/zip/zipwriter.h"
#include "platform/rawfiles.h"
#include "support/tempenv.h"
#include "ziptools.h"

namespace {

using piecetable::Builder;
using piecetable::EntryFacts;
using piecetable::Piece;

quint32 Crc(QByteArrayView data) {
  return quint32(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}
quint32 Combine(quint32 a, quint32 b, quint64 lengthOfB) {
  return quint32(crc32_combine(a, b, z_off_t(lengthOfB)));
}

// data cut into pieces of unit bytes, deflated apart and joined as a backup does it; builder is
// told of every piece.
QByteArray PackInPieces(const QByteArray& data, qsizetype unit, Builder& builder) {
  std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> c(libdeflate_alloc_compressor(6),
                                                                             libdeflate_free_compressor);
  QByteArray out;
  for (qsizetype at = 0; at < data.size(); at += unit) {
    const qsizetype n = std::min(unit, data.size() - at);
    const size_t bound = libdeflate_deflate_compress_bound(c.get(), size_t(n)) + deflatejoin::kJoinSlack;
    QByteArray packed(qsizetype(bound), '\0');
    size_t size =
        libdeflate_deflate_compress(c.get(), data.constData() + at, size_t(n), packed.data(), bound);
    if (at + n < data.size())
      size = deflatejoin::EndForJoining(reinterpret_cast<unsigned char*>(packed.data()), size, bound);
    EXPECT_GT(size, 0u);
    builder.Add(quint64(out.size()), quint64(n), Crc(data.mid(at, n)));
    out += packed.left(qsizetype(size));
  }
  return out;
}

// A table as the field spells it, for tables made by hand or damaged on purpose.
struct Table {
  quint8 version = piecetable::kVersion;
  quint64 pieceSize = 0, lastSize = 0;
  std::vector<Piece> pieces;
};

QByteArray Encode(const Table& t) {
  QByteArray data;
  data.append(char(t.version));
  zipformat::Put64(data, t.pieceSize);
  zipformat::Put64(data, t.lastSize);
  for (const Piece& p : t.pieces) {
    zipformat::Put64(data, p.offset);
    zipformat::Put32(data, p.crc);
  }
  return data;
}

Table Decode(const piecetable::PieceTable& t) {
  return {piecetable::kVersion, t.pieceSize, t.lastSize, t.pieces};
}

// The entry a hand-made table agrees with in everything: size and CRC-32 from its pieces.
EntryFacts FactsOf(const Table& t, quint64 compressedSize) {
  EntryFacts facts{compressedSize, quint64(t.pieces.size() - 1) * t.pieceSize + t.lastSize, t.pieces[0].crc,
                   true};
  for (size_t i = 1; i < t.pieces.size(); ++i)
    facts.crc32 = Combine(facts.crc32, t.pieces[i].crc, i + 1 == t.pieces.size() ? t.lastSize : t.pieceSize);
  return facts;
}

class PieceTableTest : public TempEnvTest {};

// Grouped or not, the pieces a table names inflate each on its own, on two threads, to the file.
TEST_F(PieceTableTest, TheNamedPiecesInflateOnTheirOwnToTheWholeFile) {
  constexpr qsizetype kUnit = 32 << 10;
  QByteArray data = TextBytes(40 * kUnit - 1000);                       // 40 pieces, the last one shorter
  data.replace(5 * kUnit - 300, 3 * kUnit, RandomBytes(3 * kUnit, 3));  // stored blocks, across pieces
  const QByteArray prefix = "local header stand-in";
  struct Case {
    int maxPieces;
    size_t tablePieces;
    quint64 pieceSize;
  } cases[] = {{64, 40, kUnit}, {40, 40, kUnit}, {6, 6, 7 * kUnit}, {2, 2, 20 * kUnit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxPieces);
    Builder builder(quint64(data.size()), kUnit, c.maxPieces);
    const QByteArray packed = PackInPieces(data, kUnit, builder);
    const QByteArray field = builder.Field();
    ASSERT_GT(field.size(), 4);
    EXPECT_EQ(zipformat::Get16(reinterpret_cast<const uchar*>(field.constData())), 0x5450);
    EXPECT_EQ(zipformat::Get16(reinterpret_cast<const uchar*>(field.constData()) + 2), field.size() - 4);
    const auto table = piecetable::Read(QByteArrayView(field).sliced(4),
                                        {quint64(packed.size()), quint64(data.size()), Crc(data), true});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->pieces.size(), c.tablePieces);
    EXPECT_EQ(table->pieceSize, c.pieceSize);

    const QString archive = env.Path("stream.bin"), target = env.Path("out.bin");
    TempEnv::WriteFile(archive, prefix + packed);
    QFile::remove(target);
    std::string error;
    const int fd = platform::CreateNewFile(QFile::encodeName(target).toStdString(), 0644, error);
    ASSERT_GE(fd, 0) << error;
    qint64 reported = 0;
    ZipProgress progress = [&](qint64 done, qint64) { reported = std::max(reported, done); };
    ZipProgressCounter counter(progress, data.size());
    InflateByPieceTable({archive, "world.sav", quint64(prefix.size()), Crc(data), table.get()},
                        {fd, QFile::encodeName(target)}, 2, counter);
    platform::Close(fd, error);
    EXPECT_TRUE(TempEnv::ReadFile(target) == data);
    EXPECT_EQ(reported, data.size());
  }
}

// No table where it would not pay: one piece, or groups too large for a restore to hold; and
// none from pieces other than those announced.
TEST(PieceTableBuilderTest, LeavesTheTableOutWhereItWouldNotServe) {
  constexpr quint64 kMiB = 1 << 20;
  struct Case {
    const char* label;
    quint64 size;
    std::function<quint64(quint64 index)> length;  // of each piece added
    size_t groups;                                 // in the table; 0: no table
    quint64 groupSize;
  } cases[] = {
      {"one piece", kMiB, [](quint64) { return kMiB; }, 0, 0},
      {"two pieces", kMiB + 1, [](quint64) { return kMiB; }, 2, kMiB},
      {"16 GiB: 4096 groups of four", 16384 * kMiB, [](quint64) { return kMiB; }, 4096, 4 * kMiB},
      {"16 GiB and a byte: groups of five", 16384 * kMiB + 1, [](quint64) { return kMiB; }, 0, 0},
      {"a piece of another size", 3 * kMiB, [](quint64 i) { return i == 1 ? kMiB + 1 : kMiB; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Builder builder(c.size, kMiB);
    quint64 added = 0;
    for (quint64 i = 0; added < c.size; ++i) {
      const quint64 n = std::min(c.length(i), c.size - added);
      builder.Add(i * 1000, n, quint32(i));
      added += n;
    }
    const QByteArray field = builder.Field();
    if (c.groups == 0) {
      EXPECT_TRUE(field.isEmpty());
      continue;
    }
    ASSERT_EQ(field.size(), 4 + piecetable::kFixedPart + piecetable::kPerPiece * qsizetype(c.groups));
    const uchar* data = reinterpret_cast<const uchar*>(field.constData()) + 4;
    EXPECT_EQ(zipformat::Get64(data + 1), c.groupSize);
    EXPECT_EQ(zipformat::Get64(data + 9), c.size - (c.groups - 1) * c.groupSize);
  }
}

// Each case breaks one thing of a table that agrees with its entry in everything else.
TEST(PieceTableReadTest, ATableThatDisagreesWithItsEntryInAnyRespectIsNotTaken) {
  const Table good{piecetable::kVersion,
                   1000,
                   500,
                   {{0, 0x11111111}, {300, 0x22222222}, {650, 0x33333333}, {900, 0x44444444}}};
  constexpr quint64 kCompressed = 1200;
  struct Case {
    const char* label;
    std::function<void(Table&)> table;                    // applied before the facts are taken
    std::function<void(EntryFacts&, QByteArray&)> after;  // then the facts or the field's bytes
    bool taken;
  } cases[] = {
      {"as written", {}, {}, true},
      {"a later version", [](Table& t) { t.version = 2; }, {}, false},
      {"a stray byte after the pieces", {}, [](EntryFacts&, QByteArray& d) { d.append('\0'); }, false},
      {"one piece",
       [](Table& t) {
         t.pieces.resize(1);
         t.lastSize = 1000;
       },
       [](EntryFacts& f, QByteArray&) { f.compressedSize = 1000; }, false},
      {"a stored entry", {}, [](EntryFacts& f, QByteArray&) { f.deflated = false; }, false},
      {"pieces over 4 MiB",
       [](Table& t) {
         t.pieceSize = (4 << 20) + 1;
         for (size_t i = 0; i < t.pieces.size(); ++i) t.pieces[i].offset = i * (4 << 20);
       },
       [](EntryFacts& f, QByteArray&) { f.compressedSize = (12 << 20) + 300; }, false},
      {"an empty last piece", [](Table& t) { t.lastSize = 0; },
       [](EntryFacts& f, QByteArray&) { f.compressedSize = 950; }, false},
      {"a last piece larger than the others", [](Table& t) { t.lastSize = 1001; }, {}, false},
      {"the first piece after the start", [](Table& t) { t.pieces[0].offset = 1; }, {}, false},
      {"offsets out of order",
       [](Table& t) { std::swap(t.pieces[1].offset, t.pieces[2].offset); },
       {},
       false},
      {"two pieces at one offset", [](Table& t) { t.pieces[2].offset = t.pieces[1].offset; }, {}, false},
      {"the last piece past the data", [](Table& t) { t.pieces[3].offset = kCompressed; }, {}, false},
      {"a piece far larger packed than plain",
       {},
       [](EntryFacts& f, QByteArray&) { f.compressedSize = 900 + 500 + 500 / 8 + 65; },
       false},
      {"lengths not summing to the size",
       {},
       [](EntryFacts& f, QByteArray&) { ++f.uncompressedSize; },
       false},
      {"CRC-32s not combining to the entry's", {}, [](EntryFacts& f, QByteArray&) { f.crc32 ^= 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Table t = good;
    if (c.table) c.table(t);
    EntryFacts facts = FactsOf(t, kCompressed);
    QByteArray data = Encode(t);
    if (c.after) c.after(facts, data);
    EXPECT_EQ(piecetable::Read(data, facts) != nullptr, c.taken);
  }
}

// A real archive whose table was damaged: a table that fails a check is ignored and the entry
// comes back whole from its one stream; one that passes the checks but lies about its pieces
// (CRC-32s that still combine to the entry's) fails the restore. Never a wrong file.
TEST_F(PieceTableTest, ADamagedTableIsIgnoredOrFailsTheRestoreNeverAWrongFile) {
  constexpr qsizetype kUnit = 32 << 10;
  QByteArray world = TextBytes(9 * kUnit + kUnit / 2);
  world.replace(2 * kUnit, kUnit, RandomBytes(kUnit, 5));
  WriteTree(env.Path("save"), {{"world.sav", world}}, QDateTime(QDate(2024, 3, 9), QTime(8, 15, 20)));
  const QString good = env.Path("good.zip");
  WriteArchive(good, ListSaveFiles(env.Path("save")), {2, kUnit, false});
  const QList<ZipEntry> entries = ListArchive(good);
  ASSERT_EQ(entries.size(), 1);
  ASSERT_TRUE(entries[0].pieces);
  const Table written = Decode(*entries[0].pieces);
  ASSERT_EQ(written.pieces.size(), 10u);
  const quint64 compressed = entries[0].compressedSize;

  // The table's data in the central directory: after the name, among the extra fields.
  const QByteArray bytes = TempEnv::ReadFile(good);
  const qsizetype header = bytes.lastIndexOf("PK\x01\x02");
  const uchar* h = reinterpret_cast<const uchar*>(bytes.constData()) + header;
  qsizetype field = header + 46 + zipformat::Get16(h + 28);
  while (zipformat::Get16(reinterpret_cast<const uchar*>(bytes.constData()) + field) != 0x5450)
    field += 4 + zipformat::Get16(reinterpret_cast<const uchar*>(bytes.constData()) + field + 2);
  ASSERT_EQ(bytes.mid(field + 4, Encode(written).size()), Encode(written));

  struct Case {
    const char* label;
    std::function<void(Table&)> damage;
    bool ignored;  // else refused
  } cases[] = {
      {"offsets out of order", [](Table& t) { std::swap(t.pieces[3].offset, t.pieces[4].offset); }, true},
      {"overlapping pieces", [](Table& t) { t.pieces[4].offset = t.pieces[3].offset; }, true},
      {"a piece past the data", [&](Table& t) { t.pieces[9].offset = compressed + 10; }, true},
      {"lengths not summing to the size", [](Table& t) { --t.lastSize; }, true},
      {"a CRC-32 that does not match", [](Table& t) { t.pieces[5].crc ^= 1; }, true},
      {"offsets one byte into the wrong place", [](Table& t) { ++t.pieces[5].offset; }, false},
      {"the file cut at other places than the pieces",
       [&](Table& t) {
         ++t.pieceSize;
         t.lastSize = quint64(world.size()) - 9 * t.pieceSize;
         for (size_t i = 0; i < t.pieces.size(); ++i)
           t.pieces[i].crc = Crc(world.mid(qsizetype(i * t.pieceSize), qsizetype(t.pieceSize)));
       },
       false},
      {"CRC-32s of the wrong pieces that combine to the entry's",
       [](Table& t) {
         const quint32 shift = 0x5a5a5a5a;
         t.pieces[6].crc ^= shift;
         t.pieces[7].crc ^= Combine(shift, 0, t.pieceSize);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Table t = written;
    c.damage(t);
    QByteArray damaged = bytes;
    damaged.replace(field + 4, Encode(t).size(), Encode(t));
    ASSERT_NE(damaged, bytes);
    const QString archive = env.Path("damaged.zip");
    TempEnv::WriteFile(archive, damaged);
    const QString target = env.Path(QString("out-%1").arg(c.label).replace(' ', '-'));
    EXPECT_EQ(ListArchive(archive)[0].pieces == nullptr, c.ignored);
    if (c.ignored) {
      ExtractAll(archive, target, {2});
      EXPECT_TRUE(TempEnv::ReadFile(target + "/world.sav") == world);
    } else {
      EXPECT_THROW(ExtractAll(archive, target, {2}), EFileError);
    }
  }
}

}  // namespace
