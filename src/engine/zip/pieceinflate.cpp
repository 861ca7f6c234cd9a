#include "engine/zip/pieceinflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "engine/zip/threaddecompressor.h"
#include "engine/zip/zipformat.h"
#include "platform/largebuffer.h"
#include "platform/rawfiles.h"

using namespace zipformat;

namespace {

// What all threads together may hold: each one piece and its compressed bytes.
constexpr quint64 kMemoryBudget = 32ULL << 20;
// Every piece but the last ends on a block boundary without ending the stream: an empty final
// block after it makes it a whole stream for libdeflate.
constexpr char kEnd[2] = {0x03, 0x00};

QString Shown(const QByteArray& path) { return QFile::decodeName(path); }
QString FromSystem(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

class Pieces {
 public:
  Pieces(const PiecedEntry& entry, const PiecedOutput& output, ZipProgressCounter& progress)
      : entry_(entry),
        table_(*entry.table),
        output_(output),
        progress_(progress),
        crcs_(table_.pieces.size()) {}
  ~Pieces() {
    std::string ignored;
    if (archive_ >= 0) platform::Close(archive_, ignored);
  }

  void Run(int threads) {
    std::string error;
    archive_ = platform::OpenForReading(QFile::encodeName(entry_.archive).toStdString(), error);
    if (archive_ < 0) throw EFileError(rsCannotRead(entry_.archive, FromSystem(error)));
    const quint64 perThread = table_.pieceSize + piecetable::MaxPackedSize(table_.pieceSize);
    threads = int(std::clamp<quint64>(quint64(std::max(threads, 1)), 1,
                                      std::min<quint64>(table_.pieces.size(), kMemoryBudget / perThread)));
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back([this] { Work(); });
    Work();
    for (auto& t : helpers) t.join();
    if (failure_) std::rethrow_exception(failure_);
    // Each piece matched its own CRC-32; together they must make the entry's.
    quint32 crc = crcs_[0];
    for (size_t i = 1; i < crcs_.size(); ++i)
      crc = quint32(crc32_combine(crc, crcs_[i], z_off_t(table_.PlainSize(i))));
    if (crc != entry_.crc32) throw EFileError(rsCrcMismatch(entry_.archive, entry_.name));
  }

 private:
  struct Buffers {
    platform::LargeBuffer packed, plain;
  };

  void Work() {
    try {
      Buffers buffers;
      for (;;) {
        const size_t i = next_.fetch_add(1);
        if (i >= table_.pieces.size() || stop_.load()) return;
        Inflate(i, buffers);
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      stop_ = true;
    }
  }

  [[noreturn]] void Damaged() const { throw EFileError(rsDamagedEntry(entry_.archive, entry_.name)); }

  void Inflate(size_t i, Buffers& buffers) {
    const bool last = i + 1 == table_.pieces.size();
    const quint64 packed = table_.PackedSize(i), plain = table_.PlainSize(i);
    buffers.packed.Ensure(size_t(packed) + sizeof kEnd);
    buffers.plain.Ensure(size_t(plain));
    char* in = buffers.packed.Data();
    char* out = buffers.plain.Data();
    std::string error;
    const qint64 got = platform::ReadAt(archive_, qint64(entry_.dataOffset + table_.pieces[i].offset), in,
                                        qint64(packed), error);
    if (got < 0) throw EFileError(rsCannotRead(entry_.archive, FromSystem(error)));
    if (quint64(got) != packed) Damaged();
    size_t size = size_t(packed);
    if (!last) {
      memcpy(in + size, kEnd, sizeof kEnd);
      size += sizeof kEnd;
    }
    // Exactly its compressed bytes to exactly its length: a piece that ends sooner, runs on, or
    // reaches back before its start does not stand alone, and the table is wrong.
    size_t used = 0, produced = 0;
    if (libdeflate_deflate_decompress_ex(ThreadDecompressor(), in, size, out, size_t(plain), &used,
                                         &produced) != LIBDEFLATE_SUCCESS ||
        used != size || produced != plain)
      Damaged();
    const quint32 crc = quint32(libdeflate_crc32(0, out, size_t(plain)));
    if (crc != table_.pieces[i].crc) throw EFileError(rsCrcMismatch(entry_.archive, entry_.name));
    if (!platform::WriteAt(output_.fd, qint64(table_.PlainOffset(i)), out, qint64(plain), error))
      throw EFileError(rsCannotWrite(Shown(output_.path), FromSystem(error)));
    crcs_[i] = crc;
    progress_.Add(qint64(plain));
  }

  const PiecedEntry& entry_;
  const piecetable::PieceTable& table_;
  const PiecedOutput& output_;
  ZipProgressCounter& progress_;
  std::vector<quint32> crcs_;  // each slot written by the one thread that inflated its piece
  int archive_ = -1;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::exception_ptr failure_;
};

}  // namespace

void InflateByPieceTable(const PiecedEntry& entry, const PiecedOutput& output, int threads,
                         ZipProgressCounter& progress) {
  Pieces(entry, output, progress).Run(threads);
}
