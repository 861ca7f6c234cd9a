#include "engine/zip/zipwriter.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "engine/teststeps.h"
#include "engine/zip/zipformat.h"
#include "platform/durablefile.h"
#include "platform/largebuffer.h"
#include "platform/machinetag.h"
#include "platform/rawfiles.h"

using namespace zipformat;

namespace {

constexpr int kLevel = 6;                    // deflate's default level
constexpr qint64 kHeldBudget = 512LL << 20;  // bytes that entries waiting for the writer may hold
constexpr qint64 kChunk = 1 << 20;           // streaming and buffered-output step
constexpr qsizetype kOutputBuffer = 1 << 20;

// Large files that are compressed already (pictures, packed data) cost the most to deflate and
// never shrink. Deflate only looks 32 KiB back, so slices taken across the whole file show
// whether it has anything to gain: when not one of them gets smaller, the file is stored without
// deflating it whole. Any slice that shrinks sends the file through deflate as usual.
constexpr qint64 kSampleFrom = 1 << 20;
constexpr int kSamples = 16;
constexpr qint64 kSampleSize = 32 << 10;

QString Shown(const QByteArray& path) { return QFile::decodeName(path); }
QString FromSystem(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// What a worker hands to the writer for one entry.
struct Packed {
  bool ready = false;
  bool streamed = false;  // too large for one buffer: the writer streams it itself
  std::exception_ptr error;
  quint16 method = kMethodStored;
  quint32 crc = 0;
  quint64 size = 0;
  platform::LargeBuffer data;  // the entry's data as it goes into the archive
  qint64 dataSize = 0;
  qint64 held = 0;  // bytes counted against kHeldBudget
  QDateTime modified;
  quint32 unixMode = kUnixRegular | 0644;
};

struct CentralRecord {
  QByteArray name;
  quint16 flags = 0;
  quint16 method = 0;
  quint32 crc = 0;
  quint64 compressed = 0;
  quint64 size = 0;
  quint64 offset = 0;
  DosTime dos;
  QDateTime modified;
  quint32 unixMode = 0;
};

// The temporary archive: output gathered in a buffer and written in large pieces.
class Output {
 public:
  explicit Output(const QString& destination) : destination_(destination) {
    QFileInfo info(destination);
    auto* rng = QRandomGenerator::global();
    std::string error;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = QFile::encodeName(info.absolutePath() + QLatin1Char('/') +
                                TemporaryArchiveName(info.fileName(), rng->generate()))
                  .toStdString();
      int fd = platform::CreateNewFile(path_, 0644, error);
      if (fd < 0) {
        platform::NodeInfo there;
        if (platform::Inspect(path_, false, there, error) && there.type != platform::NodeType::Missing)
          continue;
        break;
      }
      // Held while the file is written: the clean-up at start never takes a file that a running
      // program of ours is still writing.
      platform::TryLock(fd);
      if (file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) return;
      error = file_.errorString().toStdString();
      platform::Close(fd, error);
      platform::RemoveFile(path_, error);
      break;
    }
    throw EFileError(rsCannotWrite(destination, FromSystem(error)));
  }
  ~Output() {
    if (!committed_) {
      file_.close();
      std::string ignored;
      platform::RemoveFile(path_, ignored);
    }
  }

  quint64 Position() const { return written_ + quint64(buffer_.size()); }

  void Write(const char* data, qint64 size) {
    if (size >= kOutputBuffer) {
      Flush();
      WriteRaw(data, size);
      return;
    }
    buffer_.append(data, size);
    if (buffer_.size() >= kOutputBuffer) Flush();
  }
  void Write(const QByteArray& data) { Write(data.constData(), data.size()); }

  void Flush() {
    if (buffer_.isEmpty()) return;
    WriteRaw(buffer_.constData(), buffer_.size());
    buffer_.clear();
  }

  // Overwrites bytes already written (header fields patched after streaming an entry).
  void Patch(quint64 at, const QByteArray& data) {
    Flush();
    if (!file_.seek(qint64(at)) || file_.write(data) != data.size() || !file_.seek(qint64(written_))) Fail();
  }

  // Drops everything from at on (a streamed entry rewritten as stored).
  void Rewind(quint64 at) {
    Flush();
    if (!file_.resize(qint64(at)) || !file_.seek(qint64(at))) Fail();
    written_ = at;
  }

  void Commit() {
    Flush();
    ReachedStep("archive-written");
    std::string error;
    // Renamed while still open (and locked), so that no clean-up can take it in between.
    if (!platform::CommitFile(path_, QFile::encodeName(destination_).toStdString(), error))
      throw EFileError(rsCannotWrite(destination_, FromSystem(error)));
    committed_ = true;
    file_.close();
  }

 private:
  void WriteRaw(const char* data, qint64 size) {
    while (size > 0) {
      qint64 n = file_.write(data, size);
      if (n <= 0) {
        // QFile's own text for a failed write is often "Unknown error"; errno says what happened.
        const int reason = errno;
        throw EFileError(rsCannotWrite(
            destination_, reason ? FromSystem(platform::ErrorText(reason)) : file_.errorString()));
      }
      data += n;
      size -= n;
      written_ += quint64(n);
    }
  }
  [[noreturn]] void Fail() {
    const int reason = errno;
    throw EFileError(
        rsCannotWrite(destination_, reason ? FromSystem(platform::ErrorText(reason)) : file_.errorString()));
  }

  QString destination_;
  std::string path_;
  QFile file_;
  QByteArray buffer_;
  quint64 written_ = 0;
  bool committed_ = false;
};

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

libdeflate_compressor* ThreadCompressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kLevel));
  if (!compressor) throw std::bad_alloc();
  return compressor.get();
}

// Opens a source and takes its time and mode into facts; returns its size. One look at the file
// (a stat) serves for all three: a save folder can hold thousands of small files.
qint64 OpenSource(QFile& file, const ZipSource& source, Packed& facts) {
  std::string error;
  const std::string path = source.path.toStdString();
  int fd = platform::OpenForReading(path, error);
  if (fd < 0) throw EFileError(rsCannotRead(Shown(source.path), FromSystem(error)));
  platform::NodeInfo info;
  if (!platform::InspectOpen(fd, info, error)) {
    platform::Close(fd, error);
    throw EFileError(rsCannotRead(Shown(source.path), FromSystem(error)));
  }
  // Only regular files (also through a link).
  if (info.type != platform::NodeType::File) {
    platform::Close(fd, error);
    throw EFileError(rsCannotRead(Shown(source.path), rsNotARegularFile()));
  }
  if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    platform::Close(fd, error);
    throw EFileError(rsCannotRead(Shown(source.path), file.errorString()));
  }
  facts.modified =
      QDateTime::fromMSecsSinceEpoch(info.modifiedSeconds * 1000 + info.modifiedNanoseconds / 1000000);
  facts.unixMode = kUnixRegular | (info.mode & 0777);
  return info.size;
}

// slice(offset) gives kSampleSize bytes of the file from offset.
template <typename Slice>
bool LooksIncompressible(qint64 size, Slice&& slice) {
  if (size < kSampleFrom) return false;
  std::unique_ptr<char[]> out(new char[kSampleSize]);
  for (int k = 0; k < kSamples; ++k) {
    const char* data = slice((size - kSampleSize) * k / (kSamples - 1));
    if (libdeflate_deflate_compress(ThreadCompressor(), data, kSampleSize, out.get(), kSampleSize - 1) > 0)
      return false;
  }
  return true;
}

// The whole file into memory, compressed with libdeflate; stored when deflate is not smaller. raw
// and packed are buffers lent by the pipeline; the one that holds the result moves into out.
void PackWhole(QFile& file, const ZipSource& source, qint64 expected, Packed& out, platform::LargeBuffer& raw,
               platform::LargeBuffer& packed) {
  raw.Ensure(size_t(expected) + 1);
  // Read in pieces, each put through the CRC while it is still in the processor's cache; one byte
  // more than expected is asked for, to tell a file that grew since it was measured.
  constexpr qint64 kPiece = 256 << 10;
  quint32 crc = 0;
  qint64 got = 0;
  while (got <= expected) {
    qint64 n = file.read(raw.Data() + got, std::min(kPiece, expected + 1 - got));
    if (n < 0) throw EFileError(rsCannotRead(Shown(source.path), file.errorString()));
    if (n == 0) break;
    crc = quint32(libdeflate_crc32(crc, raw.Data() + got, size_t(n)));
    got += n;
  }
  if (got != expected) throw EFileError(rsFileChanged(Shown(source.path)));

  out.size = quint64(got);
  out.crc = crc;
  if (got > 1 && !LooksIncompressible(got, [&](qint64 at) { return raw.Data() + at; })) {
    // Room for one byte less than the input: libdeflate gives up (returns 0) when deflate would
    // not be smaller, which is exactly when the entry is stored.
    packed.Ensure(size_t(got - 1));
    size_t n = libdeflate_deflate_compress(ThreadCompressor(), raw.Data(), size_t(got), packed.Data(),
                                           size_t(got - 1));
    if (n > 0) {
      out.method = kMethodDeflate;
      out.data = std::move(packed);
      out.dataSize = qint64(n);
      return;
    }
  }
  out.method = kMethodStored;
  out.data = std::move(raw);
  out.dataSize = got;
}

QByteArray LocalHeader(const CentralRecord& r, bool zip64) {
  QByteArray extra;
  if (zip64) {
    Put16(extra, kExtraZip64);
    Put16(extra, 16);
    Put64(extra, r.size);
    Put64(extra, r.compressed);
  }
  qint64 secs = r.modified.isValid() ? r.modified.toSecsSinceEpoch() : 0;
  bool stamp = r.modified.isValid() && secs >= INT32_MIN && secs <= INT32_MAX;
  if (stamp) {
    Put16(extra, kExtraTimestamp);
    Put16(extra, 5);
    extra.append(char(1));
    Put32(extra, quint32(qint32(secs)));
  }
  QByteArray h;
  h.reserve(kLocalHeaderSize + r.name.size() + extra.size());
  Put32(h, kLocalHeaderSig);
  Put16(h, zip64 ? 45 : (r.method == kMethodDeflate ? 20 : 10));
  Put16(h, r.flags);
  Put16(h, r.method);
  Put16(h, r.dos.time);
  Put16(h, r.dos.date);
  Put32(h, r.crc);
  Put32(h, zip64 ? kMax32 : quint32(r.compressed));
  Put32(h, zip64 ? kMax32 : quint32(r.size));
  Put16(h, quint16(r.name.size()));
  Put16(h, quint16(extra.size()));
  h.append(r.name);
  h.append(extra);
  return h;
}

QByteArray CentralHeader(const CentralRecord& r, bool force64) {
  bool bigSize = force64 || r.size >= kMax32;
  bool bigCompressed = force64 || r.compressed >= kMax32;
  bool bigOffset = force64 || r.offset >= kMax32;
  QByteArray extra;
  if (bigSize || bigCompressed || bigOffset) {
    QByteArray fields;
    if (bigSize) Put64(fields, r.size);
    if (bigCompressed) Put64(fields, r.compressed);
    if (bigOffset) Put64(fields, r.offset);
    Put16(extra, kExtraZip64);
    Put16(extra, quint16(fields.size()));
    extra.append(fields);
  }
  qint64 secs = r.modified.isValid() ? r.modified.toSecsSinceEpoch() : 0;
  if (r.modified.isValid() && secs >= INT32_MIN && secs <= INT32_MAX) {
    Put16(extra, kExtraTimestamp);
    Put16(extra, 5);
    extra.append(char(1));
    Put32(extra, quint32(qint32(secs)));
  }
  quint16 needed = (bigSize || bigCompressed || bigOffset) ? 45 : (r.method == kMethodDeflate ? 20 : 10);
  QByteArray h;
  h.reserve(kCentralHeaderSize + r.name.size() + extra.size());
  Put32(h, kCentralHeaderSig);
  Put16(h, quint16((kHostUnix << 8) | 45));
  Put16(h, needed);
  Put16(h, r.flags);
  Put16(h, r.method);
  Put16(h, r.dos.time);
  Put16(h, r.dos.date);
  Put32(h, r.crc);
  Put32(h, bigCompressed ? kMax32 : quint32(r.compressed));
  Put32(h, bigSize ? kMax32 : quint32(r.size));
  Put16(h, quint16(r.name.size()));
  Put16(h, quint16(extra.size()));
  Put16(h, 0);  // comment
  Put16(h, 0);  // disk
  Put16(h, 0);  // internal attributes
  quint32 dos = (r.unixMode & 0200) ? 0 : kDosReadOnly;
  Put32(h, (r.unixMode << 16) | dos);
  Put32(h, bigOffset ? kMax32 : quint32(r.offset));
  h.append(r.name);
  h.append(extra);
  return h;
}

QByteArray EndRecords(quint64 count, quint64 cdOffset, quint64 cdSize, bool force64) {
  bool zip64 = force64 || count >= kMax16 || cdOffset >= kMax32 || cdSize >= kMax32;
  QByteArray e;
  if (zip64) {
    quint64 at = cdOffset + cdSize;
    Put32(e, kZip64EndSig);
    Put64(e, kZip64EndSize - 12);
    Put16(e, quint16((kHostUnix << 8) | 45));
    Put16(e, 45);
    Put32(e, 0);
    Put32(e, 0);
    Put64(e, count);
    Put64(e, count);
    Put64(e, cdSize);
    Put64(e, cdOffset);
    Put32(e, kZip64LocatorSig);
    Put32(e, 0);
    Put64(e, at);
    Put32(e, 1);
  }
  Put32(e, kEndSig);
  Put16(e, 0);
  Put16(e, 0);
  quint16 count16 = zip64 ? kMax16 : quint16(count);
  Put16(e, count16);
  Put16(e, count16);
  Put32(e, zip64 ? kMax32 : quint32(cdSize));
  Put32(e, zip64 ? kMax32 : quint32(cdOffset));
  Put16(e, 0);
  return e;
}

CentralRecord RecordFor(const ZipSource& source, const Packed& p) {
  CentralRecord r;
  r.name = source.name;
  if (NeedsUtf8Flag(r.name)) r.flags |= kFlagUtf8;
  r.method = p.method;
  r.crc = p.crc;
  r.size = p.size;
  r.compressed = quint64(p.dataSize);
  r.modified = p.modified;
  r.dos = ToDosTime(p.modified);
  r.unixMode = p.unixMode;
  return r;
}

// A file too large for one buffer: deflated through zlib in chunks straight into the archive, the
// header patched afterwards; rewritten as stored when deflate did not make it smaller.
CentralRecord StreamEntry(Output& out, const ZipSource& source, bool force64, ZipProgressCounter& progress) {
  QFile file;
  Packed facts;
  quint64 expected = quint64(OpenSource(file, source, facts));
  facts.method = kMethodDeflate;
  CentralRecord r = RecordFor(source, facts);
  r.size = expected;
  r.offset = out.Position();
  bool zip64 = force64 || expected >= kMax32;
  QByteArray header = LocalHeader(r, zip64);
  out.Write(header);
  quint64 dataStart = out.Position();

  QByteArray in(kChunk, Qt::Uninitialized), packed(kChunk, Qt::Uninitialized);
  bool incompressible = LooksIncompressible(qint64(expected), [&](qint64 at) {
    if (!file.seek(at) || file.read(in.data(), kSampleSize) != kSampleSize)
      throw EFileError(rsFileChanged(Shown(source.path)));
    return in.constData();
  });
  if (!file.seek(0)) throw EFileError(rsCannotRead(Shown(source.path), file.errorString()));

  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, deflateEnd);
  quint32 crc = 0;
  quint64 total = 0, compressed = 0;
  for (; !incompressible;) {
    qint64 n = file.read(in.data(), kChunk);
    if (n < 0) throw EFileError(rsCannotRead(Shown(source.path), file.errorString()));
    crc = quint32(libdeflate_crc32(crc, in.constData(), size_t(n)));
    total += quint64(n);
    progress.Add(n);
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = uInt(n);
    int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      z.next_out = reinterpret_cast<Bytef*>(packed.data());
      z.avail_out = uInt(kChunk);
      rc = deflate(&z, flush);
      qint64 produced = kChunk - qint64(z.avail_out);
      out.Write(packed.constData(), produced);
      compressed += quint64(produced);
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    if (n == 0) break;
  }
  if (!incompressible && total != expected) throw EFileError(rsFileChanged(Shown(source.path)));
  if (incompressible || compressed >= total) {
    out.Rewind(dataStart);
    if (!file.seek(0)) throw EFileError(rsCannotRead(Shown(source.path), file.errorString()));
    quint32 again = 0;
    quint64 copied = 0;
    for (;;) {
      qint64 n = file.read(in.data(), kChunk);
      if (n < 0) throw EFileError(rsCannotRead(Shown(source.path), file.errorString()));
      if (n == 0) break;
      again = quint32(libdeflate_crc32(again, in.constData(), size_t(n)));
      out.Write(in.constData(), n);
      copied += quint64(n);
      if (incompressible) progress.Add(n);  // a stored copy after deflate counted its bytes already
    }
    if (copied != expected || (!incompressible && again != crc))
      throw EFileError(rsFileChanged(Shown(source.path)));
    crc = again;
    r.method = kMethodStored;
    compressed = copied;
  }
  r.crc = crc;
  r.compressed = compressed;
  QByteArray fixed = LocalHeader(r, zip64);
  Q_ASSERT(fixed.size() == header.size());
  out.Patch(r.offset, fixed);
  return r;
}

// Entries compressed on worker threads, handed to the writer in archive order; the bytes that
// finished entries hold while they wait are bounded, except for the entry the writer needs next.
class PackPipeline {
 public:
  PackPipeline(const QList<ZipSource>& sources, const ZipWriteOptions& options)
      : sources_(sources), options_(options), packed_(size_t(sources.size())) {
    int threads = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, 16);
    threads = std::min<qsizetype>(threads, std::max<qsizetype>(1, sources.size()));
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~PackPipeline() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : workers_) t.join();
  }

  // Waits for entry i; the caller must call Done(i) after writing it.
  Packed& Wait(qsizetype i) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return packed_[size_t(i)].ready || failure_; });
    Packed& p = packed_[size_t(i)];
    if (p.error) std::rethrow_exception(p.error);
    if (!p.ready) std::rethrow_exception(failure_);  // a later entry failed; this one was abandoned
    return p;
  }

  void Done(qsizetype i) {
    {
      std::lock_guard lock(mutex_);
      Packed& p = packed_[size_t(i)];
      held_ -= p.held;
      GiveBack(std::move(p.data));
      p = Packed{};
      nextToWrite_ = i + 1;
    }
    changed_.notify_all();
  }

 private:
  void Work() {
    for (;;) {
      qsizetype i = next_.fetch_add(1);
      if (i >= sources_.size()) return;
      Packed result;
      try {
        const ZipSource& source = sources_[i];
        QFile file;
        qint64 size = OpenSource(file, source, result);
        if (size > options_.wholeFileLimit) {
          result.streamed = true;
        } else {
          qint64 reserve = 2 * size;
          {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || i == nextToWrite_ || held_ + reserve <= kHeldBudget; });
            if (stop_) return;
            held_ += reserve;
          }
          result.held = reserve;
          platform::LargeBuffer raw = Borrow(size_t(size) + 1), packed = Borrow(size_t(size));
          try {
            PackWhole(file, source, size, result, raw, packed);
          } catch (...) {
            std::lock_guard lock(mutex_);
            GiveBack(std::move(raw));
            GiveBack(std::move(packed));
            throw;
          }
          std::lock_guard lock(mutex_);
          GiveBack(std::move(raw));
          GiveBack(std::move(packed));
        }
      } catch (...) {
        result.error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        qint64 keep = qint64(result.data.Capacity());
        held_ += keep - result.held;
        result.held = keep;
        result.ready = true;
        if (result.error) {
          stop_ = true;
          if (!failure_) failure_ = result.error;
        }
        packed_[size_t(i)] = std::move(result);
      }
      changed_.notify_all();
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
  }

  // Buffers go back to a pool and are lent again: fresh memory for every file costs page faults.
  platform::LargeBuffer Borrow(size_t size) {
    std::lock_guard lock(mutex_);
    auto best = pool_.end();
    for (auto it = pool_.begin(); it != pool_.end(); ++it)
      if (it->Capacity() >= size && (best == pool_.end() || it->Capacity() < best->Capacity())) best = it;
    if (best == pool_.end() && !pool_.empty())
      best = std::max_element(pool_.begin(), pool_.end(),
                              [](const auto& a, const auto& b) { return a.Capacity() < b.Capacity(); });
    platform::LargeBuffer buffer;
    if (best != pool_.end()) {
      pooled_ -= qint64(best->Capacity());
      buffer = std::move(*best);
      pool_.erase(best);
    }
    return buffer;  // grown by the caller outside the lock
  }
  void GiveBack(platform::LargeBuffer&& buffer) {  // with mutex_ held
    if (!buffer.Data()) return;
    pooled_ += qint64(buffer.Capacity());
    pool_.push_back(std::move(buffer));
    while (pooled_ > kHeldBudget / 2) {
      auto smallest = std::min_element(pool_.begin(), pool_.end(), [](const auto& a, const auto& b) {
        return a.Capacity() < b.Capacity();
      });
      pooled_ -= qint64(smallest->Capacity());
      pool_.erase(smallest);
    }
  }

  const QList<ZipSource>& sources_;
  const ZipWriteOptions& options_;
  std::vector<platform::LargeBuffer> pool_;
  qint64 pooled_ = 0;
  std::vector<Packed> packed_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<qsizetype> next_{0};
  qsizetype nextToWrite_ = 0;
  qint64 held_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

// The sources' sizes as they are now, for the progress display only.
qint64 SizeOfSources(const QList<ZipSource>& sources) {
  qint64 total = 0;
  for (const ZipSource& s : sources) {
    platform::NodeInfo info;
    std::string ignored;
    if (platform::Inspect(s.path.toStdString(), true, info, ignored)) total += qint64(info.size);
  }
  return total;
}

}  // namespace

QString TemporaryArchiveName(const QString& archiveName, quint32 random) {
  return QStringLiteral(".%1.%2.%3.part")
      .arg(archiveName, QString::fromLatin1(platform::MachineTag().c_str()))
      .arg(random, 8, 16, QChar('0'));
}

void WriteArchive(const QString& destination, const QList<ZipSource>& sources,
                  const ZipWriteOptions& options) {
  try {
    Output out(destination);
    std::vector<CentralRecord> records;
    records.reserve(size_t(sources.size()));
    ZipProgressCounter progress(options.progress, options.progress ? SizeOfSources(sources) : 0);
    {
      PackPipeline pipeline(sources, options);
      for (qsizetype i = 0; i < sources.size(); ++i) {
        Packed& p = pipeline.Wait(i);
        if (p.streamed) {
          records.push_back(StreamEntry(out, sources[i], options.forceZip64, progress));
        } else {
          CentralRecord r = RecordFor(sources[i], p);
          r.offset = out.Position();
          out.Write(LocalHeader(r, options.forceZip64 || r.size >= kMax32 || r.compressed >= kMax32));
          out.Write(p.data.Data(), p.dataSize);
          progress.Add(qint64(r.size));
          records.push_back(std::move(r));
        }
        pipeline.Done(i);
        ReachedStep("entry-written");
      }
    }
    quint64 cdOffset = out.Position();
    for (const auto& r : records) out.Write(CentralHeader(r, options.forceZip64));
    quint64 cdSize = out.Position() - cdOffset;
    out.Write(EndRecords(records.size(), cdOffset, cdSize, options.forceZip64));
    out.Commit();
  } catch (const std::bad_alloc&) {
    throw EFileError(rsCannotWrite(destination, rsOutOfMemory()));
  }
}
