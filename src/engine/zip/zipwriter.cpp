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
#include "engine/zip/deflatejoin.h"
#include "engine/zip/nothingtogain.h"
#include "engine/zip/piecetable.h"
#include "engine/zip/zipformat.h"
#include "platform/durablefile.h"
#include "platform/folderfiles.h"
#include "platform/largebuffer.h"
#include "platform/machinetag.h"
#include "platform/rawfiles.h"
#include "platform/writeback.h"

using namespace zipformat;

namespace {

constexpr int kLevel = 6;  // deflate's default level
constexpr int kMaxThreads = 8;
// Each unit under way holds its piece and the piece compressed (about twice the unit size).
constexpr int kMaxUnitsInFlight = 12;
constexpr qint64 kCopyStep = 1 << 20;
constexpr qsizetype kOutputBuffer = 1 << 20;

// Large files that are compressed already (pictures, packed data) cost the most to deflate and
// never shrink. Deflate only looks 32 KiB back, so slices taken across the whole file show
// whether it has anything to gain: when not one of them gets smaller, the file is stored without
// deflating it whole. Any slice that shrinks sends the file through deflate as usual.
constexpr qint64 kSampleFrom = 1 << 20;
constexpr int kSamples = 16;
constexpr qint64 kSampleSize = 32 << 10;

// Small files travel between the threads in batches: one hand-over per batch instead of one per
// file, which for a folder of many tiny files cost more than packing them.
constexpr qint64 kSmallFile = 64 << 10;
constexpr qint64 kBatchBytes = 256 << 10;
constexpr int kBatchFiles = 32;

QString Shown(const QByteArray& path) { return QFile::decodeName(path); }
QString FromSystem(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

struct CentralRecord {
  QByteArray name;
  quint16 flags = 0;
  quint16 method = 0;
  quint32 crc = 0;
  quint64 compressed = 0;
  quint64 size = 0;
  quint64 offset = 0;
  DosTime dos;
  qint64 modifiedSecs = 0;  // since the epoch, as the file system keeps it
  quint32 unixMode = 0;
  QByteArray pieceTable;  // the extra field of an entry in pieces (central directory only)
};

// The temporary archive: output gathered in a buffer and written in large pieces.
class Output {
 public:
  Output(const QString& destination, bool inOrder) : destination_(destination) {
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
      const platform::WriteBack back = platform::ProbeWriteBack(fd, error);
      sequential_ = inOrder || back == platform::WriteBack::NotPossible;
      if (back != platform::WriteBack::Failed &&
          file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return;
      if (back != platform::WriteBack::Failed) error = file_.errorString().toStdString();
      std::string ignored;
      platform::Close(fd, ignored);
      platform::RemoveFile(path_, ignored);
      break;
    }
    throw EFileError(rsCannotWrite(destination, FromSystem(error)));
  }
  ~Output() {
    file_.close();
    std::string ignored;
    if (held_ >= 0) platform::Close(held_, ignored);
    if (!committed_) platform::RemoveFile(path_, ignored);
  }

  quint64 Position() const { return written_ + quint64(buffer_.size()); }
  // The file takes its bytes only in order (an rclone mount without a cache): nothing written can
  // be patched or dropped, so entries whose CRC and sizes are known only at their end carry them
  // after their data.
  bool Sequential() const { return sequential_; }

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

  // Returns the path the archive went under.
  QString Commit(const std::function<QString(const QString&)>& nextFreeName) {
    Flush();
    ReachedStep("archive-written");
    CloseKeepingLock();
    std::string error;
    if (!nextFreeName) {
      if (!platform::CommitFile(path_, QFile::encodeName(destination_).toStdString(), error))
        throw EFileError(rsCannotWrite(destination_, FromSystem(error)));
    } else {
      QString target = destination_;
      for (;;) {
        const auto outcome = platform::CommitFileNoReplace(path_, QFile::encodeName(target).toStdString(), error);
        if (outcome == platform::CommitOutcome::Done) break;
        if (outcome == platform::CommitOutcome::Failed) throw EFileError(rsCannotWrite(target, FromSystem(error)));
        const QString next = nextFreeName(target);
        if (next.isEmpty()) throw EFileError(rsCannotWrite(target, rsNameTaken()));
        target = next;
      }
      destination_ = target;
    }
    committed_ = true;
    return destination_;
  }

 private:
  // Closed before the commit: an rclone mount without a cache shows a file (to the commit's own
  // checks too) only once its writer has closed it. A descriptor for reading takes the lock again
  // at once and keeps it until the file is renamed, so that the clean-up at another program's
  // start leaves it alone; one that took it in that moment makes the backup fail, never half-done.
  void CloseKeepingLock() {
    file_.close();
    if (file_.error() != QFileDevice::NoError)
      throw EFileError(rsCannotWrite(destination_, file_.errorString()));
    std::string error;
    held_ = platform::OpenForReading(path_, error);
    if (held_ < 0) throw EFileError(rsCannotWrite(destination_, FromSystem(error)));
    if (!platform::TryLock(held_))
      throw EFileError(rsCannotWrite(destination_, FromSystem(platform::ErrorText(EWOULDBLOCK))));
  }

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
  int held_ = -1;  // the finished file, open for reading and locked until it is committed
  QByteArray buffer_;
  quint64 written_ = 0;
  bool sequential_ = false;
  bool committed_ = false;
};
struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

libdeflate_compressor* ThreadCompressor(int level = kLevel) {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kLevel));
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> storer(libdeflate_alloc_compressor(0));
  libdeflate_compressor* c = level == 0 ? storer.get() : compressor.get();
  if (!c) throw std::bad_alloc();
  return c;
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

// The Unix modification time, for times the 32-bit field can hold.
void AppendTimestamp(QByteArray& extra, qint64 secs) {
  if (secs < INT32_MIN || secs > INT32_MAX) return;
  Put16(extra, kExtraTimestamp);
  Put16(extra, 5);
  extra.append(char(1));
  Put32(extra, quint32(qint32(secs)));
}

// 2.0 for deflate and for the CRC and sizes after the data; 1.0 for the rest.
quint16 VersionNeeded(const CentralRecord& r) {
  return r.method == kMethodDeflate || (r.flags & kFlagDataDescriptor) ? 20 : 10;
}

QByteArray LocalHeader(const CentralRecord& r, bool zip64) {
  QByteArray extra;
  if (zip64) {
    Put16(extra, kExtraZip64);
    Put16(extra, 16);
    Put64(extra, r.size);
    Put64(extra, r.compressed);
  }
  AppendTimestamp(extra, r.modifiedSecs);
  QByteArray h;
  h.reserve(kLocalHeaderSize + r.name.size() + extra.size());
  Put32(h, kLocalHeaderSig);
  Put16(h, zip64 ? 45 : VersionNeeded(r));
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

// The CRC and sizes of an entry written before them, after its data: 8-byte sizes where its local
// header has the ZIP64 field.
QByteArray DataDescriptor(const CentralRecord& r, bool zip64) {
  QByteArray d;
  Put32(d, kDataDescriptorSig);
  Put32(d, r.crc);
  if (zip64) {
    Put64(d, r.compressed);
    Put64(d, r.size);
  } else {
    Put32(d, quint32(r.compressed));
    Put32(d, quint32(r.size));
  }
  return d;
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
  AppendTimestamp(extra, r.modifiedSecs);
  extra.append(r.pieceTable);
  quint16 needed = (bigSize || bigCompressed || bigOffset) ? 45 : VersionNeeded(r);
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

QByteArray EndRecords(quint64 count, quint64 cdOffset, quint64 cdSize, bool force64, const QByteArray& comment) {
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
  Put16(e, quint16(comment.size()));
  e += comment;
  return e;
}

// A source file open for packing, and what one look at it (a stat) told: a save folder can hold
// thousands of small files.
struct Source {
  qsizetype entry = 0;
  QByteArray path;
  int fd = -1;
  qint64 size = 0;
  qint64 modifiedSecs = 0;
  quint32 unixMode = kUnixRegular | 0644;
  bool store = false;    // sampled as incompressible: copied as it is
  bool chunked = false;  // larger than one unit: compressed in pieces joined into one stream

  ~Source() {
    std::string ignored;
    if (fd >= 0) platform::Close(fd, ignored);
  }

  // Reads length bytes from offset; fewer only when the file ended sooner.
  qint64 Read(qint64 offset, char* into, qint64 length) const {
    std::string error;
    qint64 n = platform::ReadAt(fd, offset, into, length, error);
    if (n < 0) throw EFileError(rsCannotRead(Shown(path), FromSystem(error)));
    return n;
  }

  // The whole file and one byte more, to tell one that grew since it was measured; usually one
  // call, where Read would make a second to see the end.
  void ReadWhole(char* into) {
    std::string error;
    qint64 n = platform::ReadOnce(fd, 0, into, size + 1, error);
    if (n >= 0 && n < size) {
      const qint64 more = platform::ReadAt(fd, n, into + n, size + 1 - n, error);
      n = more < 0 ? more : n + more;
    }
    if (n < 0) throw EFileError(rsCannotRead(Shown(path), FromSystem(error)));
    if (n != size) throw EFileError(rsFileChanged(Shown(path)));
    platform::Close(std::exchange(fd, -1), error);  // read through: its descriptor is not kept waiting
  }
};

std::shared_ptr<Source> OpenSource(const ZipSource& from, qsizetype entry) {
  auto source = std::make_shared<Source>();
  source->entry = entry;
  source->path = from.path;
  std::string error;
  platform::NodeInfo info;
  source->fd = platform::OpenAndInspect(from.path.toStdString(), info, error);
  if (source->fd < 0) throw EFileError(rsCannotRead(Shown(from.path), FromSystem(error)));
  // Only regular files (also through a link).
  if (info.type != platform::NodeType::File)
    throw EFileError(rsCannotRead(Shown(from.path), rsNotARegularFile()));
  source->size = info.size;
  source->modifiedSecs = info.modifiedSeconds;
  source->unixMode = kUnixRegular | (info.mode & 0777);
  return source;
}

// A whole small file of a batch; its bytes lie in the unit's buffers from rawAt and packedAt.
struct Member {
  std::shared_ptr<Source> source;
  qint64 rawAt = 0, packedAt = 0;
  qint64 packedSize = 0;
  quint32 crc = 0;
  bool deflated = false;
};

// One piece of work: a whole file up to the unit size, one piece of a larger file, or a batch of
// small files (members). Its buffers stay with its slot in the pipeline and are reused: fresh
// memory for every file costs page faults.
struct Unit {
  std::shared_ptr<Source> source;
  qint64 offset = 0;
  qint64 length = 0;
  bool first = false;
  bool last = false;
  bool ready = false;
  std::exception_ptr error;
  quint32 crc = 0;        // of the piece's own bytes
  bool deflated = false;  // packed holds the data; else raw
  qint64 packedSize = 0;
  platform::LargeBuffer raw, packed;
  std::vector<Member> members;  // a batch: these instead of source (only the first `batched` count)
  size_t batched = 0;

  const char* Data() const { return deflated ? packed.Data() : raw.Data(); }
  qint64 DataSize() const { return deflated ? packedSize : length; }
};

// Packs a whole small file read into raw: crc and, where deflate makes it smaller, its deflated
// form into packed (room for size - 1 bytes); returns the deflated size, 0 when it is stored.
qint64 PackWhole(const Source& s, const char* raw, char* packed, quint32& crc) {
  crc = quint32(libdeflate_crc32(0, raw, size_t(s.size)));
  if (s.size <= 1 || NothingToGain(raw, s.size)) return 0;
  // Room for one byte less than the input: libdeflate gives up (returns 0) when deflate would
  // not be smaller, which is exactly when the entry is stored.
  return qint64(libdeflate_deflate_compress(ThreadCompressor(), raw, size_t(s.size), packed, size_t(s.size - 1)));
}

void PackBatch(Unit& u) {
  qint64 total = 0;
  for (size_t k = 0; k < u.batched; ++k) total += u.members[k].source->size + 1;
  u.raw.Ensure(size_t(total));
  u.packed.Ensure(size_t(total));
  qint64 at = 0;
  for (size_t k = 0; k < u.batched; ++k) {
    Member& m = u.members[k];
    Source& s = *m.source;
    m.rawAt = m.packedAt = at;
    s.ReadWhole(u.raw.Data() + at);
    m.packedSize = PackWhole(s, u.raw.Data() + at, u.packed.Data() + at, m.crc);
    m.deflated = m.packedSize > 0;
    at += s.size + 1;
  }
}

void Pack(Unit& u) {
  if (u.batched > 0) return PackBatch(u);
  const Source& s = *u.source;
  const bool whole = u.first && u.last;
  // For the last piece one byte more is asked for, to tell a file that grew since it was measured.
  const qint64 want = u.length + (u.last ? 1 : 0);
  u.raw.Ensure(size_t(want));
  if (s.Read(u.offset, u.raw.Data(), want) != u.length) throw EFileError(rsFileChanged(Shown(s.path)));
  u.crc = quint32(libdeflate_crc32(0, u.raw.Data(), size_t(u.length)));
  u.deflated = false;
  if (s.store) return;
  if (whole) {
    if (u.length <= 1 || LooksIncompressible(u.length, [&](qint64 at) { return u.raw.Data() + at; })) return;
    if (u.length < kSampleFrom && NothingToGain(u.raw.Data(), u.length)) return;
    // Room for one byte less than the input: libdeflate gives up (returns 0) when deflate would
    // not be smaller, which is exactly when the entry is stored.
    u.packed.Ensure(size_t(u.length - 1));
    u.packedSize = qint64(libdeflate_deflate_compress(ThreadCompressor(), u.raw.Data(), size_t(u.length),
                                                      u.packed.Data(), size_t(u.length - 1)));
    u.deflated = u.packedSize > 0;
    return;
  }
  // A piece of random data inside a file that shrinks elsewhere goes in as stored blocks of the
  // one stream: deflating it would cost as much as a piece of text and gain nothing.
  libdeflate_compressor* compressor = ThreadCompressor(NothingToGain(u.raw.Data(), u.length) ? 0 : kLevel);
  const size_t bound = libdeflate_deflate_compress_bound(compressor, size_t(u.length));
  u.packed.Ensure(bound + deflatejoin::kJoinSlack);
  size_t n = libdeflate_deflate_compress(compressor, u.raw.Data(), size_t(u.length), u.packed.Data(), bound);
  if (n > 0 && !u.last)
    n = deflatejoin::EndForJoining(reinterpret_cast<unsigned char*>(u.packed.Data()), n,
                                   bound + deflatejoin::kJoinSlack);
  if (n == 0) throw std::bad_alloc();  // only when the compressor could not work at all
  u.packedSize = qint64(n);
  u.deflated = true;
}

// Files cut into units that are packed on worker threads and handed to the writer in archive
// order. At most `window` units are under way at a time, so memory stays bounded whatever the
// sizes and the number of files.
class PackPipeline {
 public:
  PackPipeline(const QList<ZipSource>& sources, const ZipWriteOptions& options) : sources_(sources) {
    unit_ = std::max<qint64>(options.chunkSize, kSampleSize);
    int threads = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, kMaxThreads);
    window_ = std::min(2 * threads + 2, kMaxUnitsInFlight);
    slots_.resize(size_t(window_));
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

  // The next unit in archive order, or nullptr after the last; the caller calls Done on it.
  Unit* Next() {
    std::unique_lock lock(mutex_);
    Unit& u = slots_[size_t(written_ % window_)];
    changed_.wait(lock, [&] {
      return (written_ < issued_ && u.ready) || failure_ || (finished_ && written_ == issued_);
    });
    if (written_ < issued_ && u.ready && u.error) std::rethrow_exception(u.error);
    if (failure_) std::rethrow_exception(failure_);  // a later unit failed
    if (written_ == issued_) return nullptr;
    return &u;
  }

  void Done(Unit& u) {
    {
      std::lock_guard lock(mutex_);
      u.source.reset();
      for (size_t k = 0; k < u.batched; ++k) u.members[k].source.reset();
      u.batched = 0;
      u.ready = false;
      u.error = nullptr;
      ++written_;
    }
    changed_.notify_all();
  }

 private:
  void Work() {
    for (;;) {
      Unit* u = Claim();
      if (!u) return;
      if (!u->error) {
        try {
          Pack(*u);
        } catch (...) {
          u->error = std::current_exception();
        }
      }
      {
        std::lock_guard lock(mutex_);
        u->ready = true;
        if (u->error) {
          stop_ = true;
          if (!failure_) failure_ = u->error;
        }
      }
      changed_.notify_all();
    }
  }

  // Takes the next unit: the next piece of the file being cut, the first of the next file, or a
  // batch of small files. Claims follow one another (files are opened in order); packing runs in
  // parallel.
  Unit* Claim() {
    std::lock_guard claim(claimMutex_);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || issued_ < written_ + window_; });
    if (stop_ || finished_) return nullptr;
    Unit& u = slots_[size_t(issued_ % window_)];
    lock.unlock();
    if (!current_ && !pending_ && !OpenNext()) {
      lock.lock();
      finished_ = true;
      lock.unlock();
      changed_.notify_all();
      return nullptr;
    }
    if (pending_) {
      u.error = std::exchange(pending_, nullptr);  // in archive order: after the files before it
    } else if (current_->size <= kSmallFile) {
      Gather(u);
    } else {
      u.source = current_;
      u.offset = nextOffset_;
      u.length = std::min(unit_, current_->size - nextOffset_);
      u.first = nextOffset_ == 0;
      u.last = nextOffset_ + u.length >= current_->size;
      nextOffset_ += u.length;
      if (u.last) current_.reset();
    }
    lock.lock();
    ++issued_;
    return &u;
  }

  // Opens the next file into current_, or keeps why it cannot be opened in pending_; false after
  // the last file.
  bool OpenNext() {
    if (nextEntry_ >= sources_.size()) return false;
    try {
      current_ = Open(nextEntry_);
    } catch (...) {
      pending_ = std::current_exception();
    }
    ++nextEntry_;
    nextOffset_ = 0;
    return true;
  }

  // The small file just opened and the ones after it, as long as they are small and fit the batch.
  void Gather(Unit& u) {
    qint64 bytes = 0;
    do {
      if (u.members.size() <= u.batched) u.members.resize(u.batched + 1);
      bytes += current_->size;
      u.members[u.batched++].source = std::move(current_);
    } while (int(u.batched) < kBatchFiles && OpenNext() && current_ && current_->size <= kSmallFile &&
             bytes + current_->size <= kBatchBytes);
  }

  std::shared_ptr<Source> Open(qsizetype entry) {
    std::shared_ptr<Source> s = OpenSource(sources_[entry], entry);
    s->chunked = s->size > unit_;
    if (s->chunked) {
      QByteArray sample(kSampleSize, Qt::Uninitialized);
      s->store = LooksIncompressible(s->size, [&](qint64 at) {
        if (s->Read(at, sample.data(), kSampleSize) != kSampleSize)
          throw EFileError(rsFileChanged(Shown(s->path)));
        return sample.constData();
      });
    }
    return s;
  }

  const QList<ZipSource>& sources_;
  qint64 unit_ = 0;
  int window_ = 0;
  std::vector<Unit> slots_;
  std::vector<std::thread> workers_;
  std::mutex claimMutex_;            // held by the one worker that is taking a unit
  std::shared_ptr<Source> current_;  // the file being cut, or opened for the next unit (claimMutex_)
  std::exception_ptr pending_;       // why the next file could not be opened (claimMutex_)
  qsizetype nextEntry_ = 0;          // (claimMutex_)
  qint64 nextOffset_ = 0;            // (claimMutex_)
  std::mutex mutex_;
  std::condition_variable changed_;
  qint64 issued_ = 0;   // units taken by workers
  qint64 written_ = 0;  // units the writer is done with
  bool finished_ = false;
  bool stop_ = false;
  std::exception_ptr failure_;
};

CentralRecord RecordFor(const ZipSource& from, const Source& s) {
  CentralRecord r;
  r.name = from.name;
  if (NeedsUtf8Flag(r.name)) r.flags |= kFlagUtf8;
  r.size = quint64(s.size);
  r.modifiedSecs = s.modifiedSecs;
  r.dos = ToDosTime(s.modifiedSecs);
  r.unixMode = s.unixMode;
  return r;
}

// Writes the units of the archive's entries in order: a small file's one unit with its final
// header; the pieces of a large file after a header that is patched once the CRC and size are
// known, and copied again as stored when deflate did not make the file smaller (or, where the
// output takes its bytes only in order, followed by a data descriptor).
class EntryWriter {
 public:
  EntryWriter(Output& out, const QList<ZipSource>& sources, bool force64)
      : out_(out), sources_(sources), force64_(force64) {}

  void Put(const Unit& u, const std::function<void(qint64 bytes)>& entryDone) {
    if (u.batched > 0) {
      for (size_t k = 0; k < u.batched; ++k) {
        const Member& m = u.members[k];
        PutWhole(*m.source, m.crc, m.deflated, m.deflated ? u.packed.Data() + m.packedAt : u.raw.Data() + m.rawAt,
                 m.deflated ? m.packedSize : m.source->size);
        entryDone(m.source->size);
      }
      return;
    }
    Put(u);
    if (u.last) entryDone(u.length);
  }

  void PutWhole(const Source& s, quint32 crc, bool deflated, const char* data, qint64 size) {
    r_ = RecordFor(sources_[s.entry], s);
    r_.offset = out_.Position();
    r_.crc = crc;
    r_.method = deflated ? kMethodDeflate : kMethodStored;
    r_.compressed = quint64(size);
    out_.Write(LocalHeader(r_, force64_ || r_.size >= kMax32 || r_.compressed >= kMax32));
    out_.Write(data, size);
    records_.push_back(r_);
  }

  void Put(const Unit& u) {
    const Source& s = *u.source;
    if (u.first) {
      r_ = RecordFor(sources_[s.entry], s);
      r_.offset = out_.Position();
      if (u.last) {
        r_.crc = u.crc;
        r_.method = u.deflated ? kMethodDeflate : kMethodStored;
        r_.compressed = quint64(u.DataSize());
        out_.Write(LocalHeader(r_, force64_ || r_.size >= kMax32 || r_.compressed >= kMax32));
        out_.Write(u.Data(), u.DataSize());
        records_.push_back(r_);
        return;
      }
      r_.method = s.store ? kMethodStored : kMethodDeflate;
      pieces_ = piecetable::Builder(quint64(s.size), quint64(u.length));
      zip64_ = force64_ || r_.size >= kMax32;
      header_ = LocalHeader(r_, zip64_);
      if (out_.Sequential()) {
        // CRC and sizes go after the data, the header has zeros. The ZIP64 form is chosen now,
        // with room for the little that deflate adds to data it cannot shrink (kept as it is).
        r_.flags |= kFlagDataDescriptor;
        zip64_ = force64_ || r_.size + (r_.size >> 8) + kCopyStep >= kMax32;
        CentralRecord blank = r_;
        blank.size = 0;
        header_ = LocalHeader(blank, zip64_);
      }
      out_.Write(header_);
      dataStart_ = out_.Position();
    }
    out_.Write(u.Data(), u.DataSize());
    pieces_.Add(r_.compressed, quint64(u.length), u.crc);
    r_.crc = quint32(crc32_combine(r_.crc, u.crc, z_off_t(u.length)));
    r_.compressed += quint64(u.DataSize());
    if (!u.last) return;
    if (out_.Sequential()) return PutDescriptor(s);
    if (r_.method == kMethodDeflate && r_.compressed >= r_.size) CopyStored(s);
    if (r_.method == kMethodDeflate) r_.pieceTable = pieces_.Field();
    QByteArray fixed = LocalHeader(r_, zip64_);
    Q_ASSERT(fixed.size() == header_.size());
    out_.Patch(r_.offset, fixed);
    records_.push_back(r_);
  }

  const std::vector<CentralRecord>& Records() const { return records_; }

 private:
  // Ends an entry written in order. Its data stays as written: deflated even where that came out
  // no smaller than the file, since bytes written cannot be taken back.
  void PutDescriptor(const Source& s) {
    if (!zip64_ && (r_.compressed >= kMax32 || r_.size >= kMax32))
      throw EFileError(rsCannotWrite(Shown(s.path), FromSystem(platform::ErrorText(EFBIG))));
    if (r_.method == kMethodDeflate) r_.pieceTable = pieces_.Field();
    out_.Write(DataDescriptor(r_, zip64_));
    records_.push_back(r_);
  }

  void CopyStored(const Source& s) {
    out_.Rewind(dataStart_);
    platform::LargeBuffer buffer{size_t(kCopyStep)};
    quint32 crc = 0;
    qint64 at = 0;
    for (qint64 n; (n = s.Read(at, buffer.Data(), kCopyStep)) > 0; at += n) {
      crc = quint32(libdeflate_crc32(crc, buffer.Data(), size_t(n)));
      out_.Write(buffer.Data(), n);
    }
    if (at != s.size || crc != r_.crc) throw EFileError(rsFileChanged(Shown(s.path)));
    r_.method = kMethodStored;
    r_.compressed = quint64(s.size);
  }

  Output& out_;
  const QList<ZipSource>& sources_;
  const bool force64_;
  std::vector<CentralRecord> records_;
  CentralRecord r_;  // the entry being written
  bool zip64_ = false;
  QByteArray header_;
  quint64 dataStart_ = 0;
  piecetable::Builder pieces_{0, 0};
};

// The sources' sizes as they are now, for the progress display only.
qint64 SizeOfSources(const QList<ZipSource>& sources) {
  qint64 total = 0;
  for (const ZipSource& s : sources) {
    if (s.listedSize >= 0) {
      total += s.listedSize;
      continue;
    }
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

QString WriteArchive(const QString& destination, const QList<ZipSource>& sources,
                     const ZipWriteOptions& options) {
  try {
    RefreshLocalZone();
    Output out(destination, options.writeInOrder);
    EntryWriter entries(out, sources, options.forceZip64);
    ZipProgressCounter progress(options.progress, options.progress ? SizeOfSources(sources) : 0);
    {
      PackPipeline pipeline(sources, options);
      while (Unit* u = pipeline.Next()) {
        const bool piece = u->batched == 0 && !u->last;
        entries.Put(*u, [&](qint64 bytes) {
          progress.Add(bytes);
          ReachedStep("entry-written");
        });
        if (piece) progress.Add(u->length);
        pipeline.Done(*u);
        if (piece) ReachedStep("piece-written");
      }
    }
    quint64 cdOffset = out.Position();
    for (const auto& r : entries.Records()) out.Write(CentralHeader(r, options.forceZip64));
    quint64 cdSize = out.Position() - cdOffset;
    QByteArray comment;
    if (options.comment) {
      QList<ZipWrittenEntry> written;
      written.reserve(qsizetype(entries.Records().size()));
      for (const auto& r : entries.Records()) written.append({r.name, r.crc, r.size});
      comment = options.comment(written).left(kMax16);
    }
    out.Write(EndRecords(entries.Records().size(), cdOffset, cdSize, options.forceZip64, comment));
    return out.Commit(options.nextFreeName);
  } catch (const std::bad_alloc&) {
    throw EFileError(rsCannotWrite(destination, rsOutOfMemory()));
  }
}
