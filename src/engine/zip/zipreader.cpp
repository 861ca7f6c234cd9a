#include "engine/zip/zipreader.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "engine/zip/extractpipeline.h"
#include "engine/zip/pieceinflate.h"
#include "engine/zip/piecetable.h"
#include "engine/zip/threaddecompressor.h"
#include "engine/zip/zipformat.h"
#include "platform/largebuffer.h"
#include "platform/rawfiles.h"

using namespace zipformat;

namespace {

// Data goes through the CRC and out to the file in pieces that stay in the processor's cache.
constexpr qint64 kChunk = 256 << 10;
constexpr qint64 kTailSearch = kEndSize + 0xffff + kZip64LocatorSize;
constexpr int kMaxThreads = 8;
// Read-ahead for the directory's check of the local headers, and for each extracting thread's
// data: a folder of small files lies in one stretch of the archive, read in a few calls.
constexpr qint64 kHeaderWindow = 64 << 10;
constexpr qint64 kDataWindow = 512 << 10;
// What all threads together may hold for entries inflated in one piece (the packed entry and its
// contents); larger entries are streamed through small buffers.
constexpr qint64 kWholeEntryBudget = 16LL << 20;
// Pieces of large entries inflated one at a time: our writer's piece size, and room for a piece
// that did not shrink; 32 KiB of history for zlib when it takes over.
constexpr qint64 kPiece = 1 << 20;
constexpr qint64 kPieceIn = kPiece + (kPiece >> 4);
constexpr qsizetype kHistory = 32 << 10;

// Code page 437, the names of archives that neither flag UTF-8 nor hold valid UTF-8.
const char16_t kCp437High[] =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

// The name as a file name's bytes and as text for messages.
void DecodeName(const QByteArray& raw, const QByteArray& unicodeExtra, ZipEntry& e) {
  if (e.flags & kFlagUtf8) {
    e.fileName = raw;
  } else if (unicodeExtra.size() > 5 && unicodeExtra[0] == 1 &&
             Get32(reinterpret_cast<const uchar*>(unicodeExtra.constData() + 1)) ==
                 quint32(crc32(0, reinterpret_cast<const Bytef*>(raw.constData()), uInt(raw.size())))) {
    // Info-ZIP's Unicode path field: version 1, CRC-32 of the raw name, the UTF-8 name.
    e.fileName = unicodeExtra.mid(5);
  } else if (MadeOnWindows(e.versionMadeBy)) {
    QString cp437;
    for (char c : raw) cp437.append(uchar(c) < 0x80 ? QChar(uchar(c)) : QChar(kCp437High[uchar(c) - 0x80]));
    e.fileName = cp437.toUtf8();
  } else {
    e.fileName = raw;  // Unix and the rest: the bytes the file had, whatever they mean
  }
  e.name = QString::fromUtf8(e.fileName);
}

QString FromSystem(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

class ArchiveFile {
 public:
  // Reads of up to a quarter of window bytes that follow one another (the headers, the data of a
  // folder of small files) are served from a window read ahead, one call for many; larger ones,
  // and all with window 0, are read straight into place. One call per read, no seek first.
  ArchiveFile(const QString& path, qint64 window) : path_(path), file_(path), windowSize_(window) {
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
      throw EFileError(rsCannotRead(path, file_.errorString()));
    size_ = quint64(file_.size());
  }
  quint64 Size() const { return size_; }
  const QString& Path() const { return path_; }

  // The archive as a whole (entry empty) or one of its entries is damaged.
  [[noreturn]] void Damaged(const QString& entry = QString()) const {
    throw EFileError(entry.isEmpty() ? rsDamagedArchive(path_) : rsDamagedEntry(path_, entry));
  }

  void ReadAt(quint64 at, char* into, qint64 size) {
    if (at > size_ || quint64(size) > size_ - at) Damaged();
    if (size <= windowSize_ / 4) {
      if (at < windowAt_ || at + quint64(size) > windowAt_ + quint64(window_.size())) {
        window_.resize(qsizetype(std::min<quint64>(quint64(windowSize_), size_ - at)));
        Read(at, window_.data(), window_.size());
        windowAt_ = at;
      }
      memcpy(into, window_.constData() + (at - windowAt_), size_t(size));
      return;
    }
    Read(at, into, size);
  }
  QByteArray ReadAt(quint64 at, qint64 size) {
    QByteArray data(size, Qt::Uninitialized);
    ReadAt(at, data.data(), size);
    return data;
  }

 private:
  QString path_;
  void Read(quint64 at, char* into, qint64 size) {
    std::string error;
    const qint64 n = platform::ReadAt(file_.handle(), qint64(at), into, size, error);
    if (n < 0) throw EFileError(rsCannotRead(path_, FromSystem(error)));
    if (n != size) Damaged();
  }

  QFile file_;
  qint64 windowSize_;
  QByteArray window_;  // the bytes from windowAt_ on, for small reads that follow one another
  quint64 windowAt_ = 0;
  quint64 size_ = 0;
};

const uchar* U(const QByteArray& a, qsizetype at = 0) {
  return reinterpret_cast<const uchar*>(a.constData()) + at;
}

// Walks the extra fields of a header; stops quietly at a field that does not fit.
template <typename F>
void ForEachExtra(const QByteArray& extra, F&& f) {
  qsizetype at = 0;
  while (at + 4 <= extra.size()) {
    quint16 id = Get16(U(extra, at)), len = Get16(U(extra, at + 2));
    if (at + 4 + len > extra.size()) return;
    f(id, extra.mid(at + 4, len));
    at += 4 + len;
  }
}

QDateTime FromFiletime(quint64 ft) {
  constexpr qint64 kEpochDiffMs = 11644473600000LL;
  return QDateTime::fromMSecsSinceEpoch(qint64(ft / 10000) - kEpochDiffMs, Qt::UTC);
}

// Regular files, folders, links, fifos, sockets and devices; anything else is damage.
bool KnownUnixType(const ZipEntry& e) {
  switch (e.UnixMode() & kUnixTypeMask) {
    case 0:
    case kUnixRegular:
    case kUnixSymlink:
    case 0010000:  // fifo
    case 0020000:  // character device
    case 0060000:  // block device
    case 0140000:  // socket
      return true;
    case kUnixFolder:  // a folder holds no data of its own
      return e.uncompressedSize == 0;
    default:
      return false;
  }
}

struct EndInfo {
  quint64 count = 0, cdSize = 0, cdOffset = 0, cdLimit = 0;  // cdLimit: where the end records begin
};

EndInfo FindEnd(ArchiveFile& f) {
  quint64 tailSize = std::min<quint64>(f.Size(), kTailSearch);
  if (tailSize < quint64(kEndSize)) f.Damaged();
  quint64 tailStart = f.Size() - tailSize;
  QByteArray tail = f.ReadAt(tailStart, qint64(tailSize));
  qsizetype pos = -1;
  for (qsizetype at = tail.size() - kEndSize; at >= 0; --at) {
    if (Get32(U(tail, at)) == kEndSig && at + kEndSize + Get16(U(tail, at + 20)) == tail.size()) {
      pos = at;
      break;
    }
  }
  if (pos < 0) f.Damaged();
  const uchar* e = U(tail, pos);
  if (Get16(e + 4) != 0 || Get16(e + 6) != 0) f.Damaged();
  EndInfo info{Get16(e + 10), Get32(e + 12), Get32(e + 16), tailStart + quint64(pos)};
  bool needs64 = Get16(e + 10) == kMax16 || Get32(e + 12) == kMax32 || Get32(e + 16) == kMax32;
  if (info.cdLimit >= quint64(kZip64LocatorSize)) {
    QByteArray loc = f.ReadAt(info.cdLimit - kZip64LocatorSize, kZip64LocatorSize);
    if (Get32(U(loc)) == kZip64LocatorSig) {
      quint64 at = Get64(U(loc, 8));
      if (at > info.cdLimit - kZip64LocatorSize) f.Damaged();
      QByteArray z = f.ReadAt(at, kZip64EndSize);
      if (Get32(U(z)) != kZip64EndSig || Get32(U(z, 16)) != 0 || Get32(U(z, 20)) != 0) f.Damaged();
      info = {Get64(U(z, 32)), Get64(U(z, 40)), Get64(U(z, 48)), at};
      needs64 = false;
    }
  }
  if (needs64) f.Damaged();
  if (info.cdOffset > info.cdLimit || info.cdSize != info.cdLimit - info.cdOffset) f.Damaged();
  return info;
}

// Whether the data descriptor after an entry's data (bit 3) holds the directory's CRC and sizes.
// Writers differ in its form: the signature may be missing, and sizes have 8 bytes where the
// entry is ZIP64 (some writers use them even without the ZIP64 field), so any form that matches
// will do; damage matches none.
bool DescriptorMatches(ArchiveFile& f, const ZipEntry& e, quint64 cdOffset) {
  const quint64 at = e.dataOffset + e.compressedSize;
  const QByteArray d = f.ReadAt(at, qint64(std::min<quint64>(24, cdOffset - at)));
  for (const qsizetype crcAt : {4, 0}) {
    if (crcAt == 4 && (d.size() < 4 || Get32(U(d)) != kDataDescriptorSig)) continue;
    if (crcAt + 12 > d.size() || Get32(U(d, crcAt)) != e.crc32) continue;
    if (Get32(U(d, crcAt + 4)) == e.compressedSize && Get32(U(d, crcAt + 8)) == e.uncompressedSize)
      return true;
    if (crcAt + 20 <= d.size() && Get64(U(d, crcAt + 4)) == e.compressedSize &&
        Get64(U(d, crcAt + 12)) == e.uncompressedSize)
      return true;
  }
  return false;
}

QList<ZipEntry> ReadDirectory(ArchiveFile& f) {
  EndInfo end = FindEnd(f);
  // Every header takes at least 46 bytes, so an absurd count is caught before memory is reserved.
  if (end.count > end.cdSize / kCentralHeaderSize) f.Damaged();
  QByteArray cd = f.ReadAt(end.cdOffset, qint64(end.cdSize));
  QList<ZipEntry> entries;
  std::vector<std::pair<qsizetype, quint16>> rawNames;  // where each name lies in cd, and its length
  entries.reserve(qsizetype(end.count));
  qsizetype at = 0;
  for (quint64 i = 0; i < end.count; ++i) {
    if (at + kCentralHeaderSize > cd.size() || Get32(U(cd, at)) != kCentralHeaderSig) f.Damaged();
    const uchar* h = U(cd, at);
    ZipEntry e;
    e.versionMadeBy = Get16(h + 4);
    e.flags = Get16(h + 8);
    e.method = Get16(h + 10);
    quint16 dosTime = Get16(h + 12), dosDate = Get16(h + 14);
    e.crc32 = Get32(h + 16);
    e.compressedSize = Get32(h + 20);
    e.uncompressedSize = Get32(h + 24);
    quint16 nameLen = Get16(h + 28), extraLen = Get16(h + 30), commentLen = Get16(h + 32);
    quint16 disk = Get16(h + 34);
    e.externalAttributes = Get32(h + 38);
    e.localHeaderOffset = Get32(h + 42);
    qsizetype next = at + kCentralHeaderSize + nameLen + extraLen + commentLen;
    if (next > cd.size()) f.Damaged();
    QByteArray rawName = cd.mid(at + kCentralHeaderSize, nameLen);
    QByteArray extra = cd.mid(at + kCentralHeaderSize + nameLen, extraLen);
    QByteArray unicodeName, pieceTable;
    bool big = false;
    qint64 stampSecs = 0;
    bool hasStamp = false;
    QDateTime ntfs;
    ForEachExtra(extra, [&](quint16 id, const QByteArray& data) {
      if (id == kExtraZip64) {
        qsizetype p = 0;
        auto take = [&](quint64& field) {
          if (field != kMax32) return;
          if (p + 8 > data.size()) f.Damaged();
          field = Get64(U(data, p));
          p += 8;
        };
        take(e.uncompressedSize);
        take(e.compressedSize);
        take(e.localHeaderOffset);
        if (disk == kMax16 && p + 4 <= data.size()) disk = quint16(Get32(U(data, p)) ? 1 : 0);
        big = true;
      } else if (id == kExtraTimestamp && data.size() >= 5 && (data[0] & 1)) {
        stampSecs = qint32(Get32(U(data, 1)));
        hasStamp = true;
      } else if (id == kExtraNtfs && data.size() >= 4 + 4 + 24) {
        qsizetype p = 4;
        while (p + 4 <= data.size()) {
          quint16 tag = Get16(U(data, p)), len = Get16(U(data, p + 2));
          if (tag == 1 && len >= 24 && p + 4 + len <= data.size()) {
            ntfs = FromFiletime(Get64(U(data, p + 4)));
            break;
          }
          p += 4 + len;
        }
      } else if (id == kExtraUnicodePath) {
        unicodeName = data;
      } else if (id == piecetable::kExtraId) {
        pieceTable = data;
      }
    });
    Q_UNUSED(big);
    if (disk != 0) f.Damaged();
    DecodeName(rawName, unicodeName, e);
    rawNames.emplace_back(at + kCentralHeaderSize, nameLen);
    if (ntfs.isValid())
      e.modified = ntfs;
    else if (hasStamp)
      e.modified = QDateTime::fromSecsSinceEpoch(stampSecs, Qt::UTC);  // no time zone look-up per entry
    else
      e.modified = FromDosTime(dosTime, dosDate);

    if ((e.flags & (kFlagEncrypted | kFlagStrongEncryption)) || e.method == 99)
      throw EFileError(rsEncryptedEntry(f.Path(), e.name));
    if (e.method != kMethodStored && e.method != kMethodDeflate)
      throw EFileError(rsUnsupportedMethod(f.Path(), e.name, e.method));
    if (e.method == kMethodStored && e.compressedSize != e.uncompressedSize) f.Damaged(e.name);
    if (e.HasUnixMode() && !KnownUnixType(e)) f.Damaged(e.name);
    if (!pieceTable.isNull())
      e.pieces = piecetable::Read(
          pieceTable, {e.compressedSize, e.uncompressedSize, e.crc32, e.method == kMethodDeflate});
    entries.append(e);
    at = next;
  }
  if (at != cd.size()) f.Damaged();

  // The local headers: where each entry's data starts, and that it lies before the directory. Each
  // must tell the same as the directory, so that damage to either is caught before extracting.
  for (qsizetype i = 0; i < entries.size(); ++i) {
    ZipEntry& e = entries[i];
    if (e.localHeaderOffset > end.cdOffset) f.Damaged(e.name);
    QByteArray h = f.ReadAt(e.localHeaderOffset, kLocalHeaderSize);
    if (Get32(U(h)) != kLocalHeaderSig) f.Damaged(e.name);
    const quint16 flags = Get16(U(h, 6));
    if (flags & (kFlagEncrypted | kFlagStrongEncryption))
      throw EFileError(rsEncryptedEntry(f.Path(), e.name));
    const quint16 nameLen = Get16(U(h, 26)), extraLen = Get16(U(h, 28));
    e.dataOffset = e.localHeaderOffset + kLocalHeaderSize + nameLen + extraLen;
    if (e.dataOffset > end.cdOffset || e.compressedSize > end.cdOffset - e.dataOffset) f.Damaged(e.name);
    QByteArray rest = f.ReadAt(e.localHeaderOffset + kLocalHeaderSize, nameLen + extraLen);
    if (flags != e.flags || Get16(U(h, 8)) != e.method ||
        QByteArrayView(rest).first(nameLen) !=
            QByteArrayView(cd).sliced(rawNames[size_t(i)].first, rawNames[size_t(i)].second))
      f.Damaged(e.name);
    if (flags & kFlagDataDescriptor) {
      if (!DescriptorMatches(f, e, end.cdOffset)) f.Damaged(e.name);
      continue;
    }
    quint64 compressed = Get32(U(h, 18)), size = Get32(U(h, 22));
    if (compressed == kMax32 || size == kMax32) {
      bool found = false;
      ForEachExtra(rest.mid(nameLen), [&](quint16 id, const QByteArray& data) {
        if (id != kExtraZip64 || found) return;
        qsizetype p = 0;
        for (quint64* field : {&size, &compressed}) {
          if (*field != kMax32) continue;
          if (p + 8 > data.size()) f.Damaged(e.name);
          *field = Get64(U(data, p));
          p += 8;
        }
        found = true;
      });
    }
    if (Get32(U(h, 14)) != e.crc32 || compressed != e.compressedSize || size != e.uncompressedSize)
      f.Damaged(e.name);
  }
  return entries;
}

struct Job {
  const ZipEntry* entry;
  QByteArray relative;  // the target below the root, the file name's bytes
};

QString Shown(const QByteArray& path) { return QFile::decodeName(path); }

class Extractor {
 public:
  Extractor(const QString& archive, const ZipExtractOptions& options, qint64 totalSize)
      : archive_(archive), options_(options), progress_(options.progress, totalSize) {}

  void Run(const QByteArray& root, const QList<QByteArray>& folders, const std::vector<Job>& jobs) {
    int threads = options_.threads > 0 ? options_.threads : int(std::thread::hardware_concurrency());
    threads = std::clamp<int>(threads, 1, kMaxThreads);
    // An entry with a piece table is inflated on every thread by the worker that takes it.
    const int pieceThreads = threads;
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(1, jobs.size())));
    wholeLimit_ = std::min<qint64>(options_.wholeEntryLimit, kWholeEntryBudget / 2 / threads);
    std::vector<extractpipeline::Target> targets;
    targets.reserve(jobs.size());
    for (const Job& job : jobs) {
      const ZipEntry& e = *job.entry;
      int mode = -1;
      if (e.HasUnixMode())
        mode = int(e.UnixMode() & 0777);
      else if (e.externalAttributes & kDosReadOnly)
        mode = 0444;
      targets.push_back({job.relative, e.modified, mode});
    }
    // Each thread reads the archive through a descriptor of its own, its buffers reused from
    // entry to entry: fresh memory for every file costs page faults.
    std::vector<std::unique_ptr<ArchiveFile>> files(static_cast<size_t>(threads));
    std::vector<Buffers> buffers(static_cast<size_t>(threads));
    extractpipeline::WriteFiles(root, folders, targets, threads,
                                [&](int worker, std::size_t index, extractpipeline::Output& out) {
                                  const ZipEntry& e = *jobs[index].entry;
                                  if (e.pieces) {
                                    InflateByPieceTable({archive_, e.name, e.dataOffset, e.crc32, e.pieces.get()},
                                                        {out.Descriptor(), out.Path()}, pieceThreads, progress_);
                                    return;
                                  }
                                  auto& file = files[size_t(worker)];
                                  if (!file) file = std::make_unique<ArchiveFile>(archive_, kDataWindow);
                                  Extract(*file, e, buffers[size_t(worker)], out);
                                });
  }

 private:
  struct Buffers {
    platform::LargeBuffer packed, plain;
  };

  void Extract(ArchiveFile& file, const ZipEntry& e, Buffers& buffers, extractpipeline::Output& out) {
    quint32 crc = 0;
    if (e.method == kMethodStored || e.uncompressedSize > quint64(wholeLimit_) ||
        e.compressedSize > quint64(wholeLimit_)) {
      crc = Stream(file, e, out, buffers);
    } else {
      buffers.packed.Ensure(size_t(e.compressedSize));
      file.ReadAt(e.dataOffset, buffers.packed.Data(), qint64(e.compressedSize));
      buffers.plain.Ensure(size_t(e.uncompressedSize));
      size_t got = 0;
      auto rc =
          libdeflate_deflate_decompress(ThreadDecompressor(), buffers.packed.Data(), size_t(e.compressedSize),
                                        buffers.plain.Data(), size_t(e.uncompressedSize), &got);
      if (rc != LIBDEFLATE_SUCCESS || got != e.uncompressedSize) file.Damaged(e.name);
      for (qint64 at = 0, size = qint64(got); at < size; at += kChunk) {
        qint64 n = std::min(kChunk, size - at);
        const char* piece = buffers.plain.Data() + at;
        crc = quint32(libdeflate_crc32(crc, piece, size_t(n)));
        out.Write(piece, n);
        progress_.Add(n);
      }
    }
    if (crc != e.crc32) throw EFileError(rsCrcMismatch(file.Path(), e.name));
  }

  // A deflate stream cut into independent pieces, each ending on a byte boundary after an empty
  // stored block (as our writer makes them), is inflated piece by piece with libdeflate, about
  // twice as fast as zlib. A piece's end is found at a marker (0000ffff) where the piece then
  // inflates on its own; stops at the first piece that does not (streams of other tools, or a
  // marker met inside stored data too often) and returns how far it got, for zlib to go on.
  template <typename Put>
  quint64 InflatePieces(ArchiveFile& file, const ZipEntry& e, Buffers& buffers, Put&& put,
                        QByteArray& history) {
    buffers.packed.Ensure(size_t(kPieceIn + 2));
    buffers.plain.Ensure(size_t(kPiece));
    char* in = buffers.packed.Data();
    char* plain = buffers.plain.Data();
    static const char kMarker[4] = {0, 0, char(0xff), char(0xff)};
    quint64 pos = 0;
    while (pos < e.compressedSize) {
      const size_t avail = size_t(std::min<quint64>(quint64(kPieceIn), e.compressedSize - pos));
      file.ReadAt(e.dataOffset + pos, in, qint64(avail));
      size_t used = 0, got = 0;
      auto inflates = [&](size_t size) {
        return libdeflate_deflate_decompress_ex(ThreadDecompressor(), in, size, plain, size_t(kPiece), &used,
                                                &got) == LIBDEFLATE_SUCCESS &&
               used == size;
      };
      // The rest of the entry, when it fits, may be its last piece.
      bool ok = pos + avail == e.compressedSize && inflates(avail);
      const char* from = in;
      for (int tries = 0; !ok && tries < 4; ++tries) {
        const char* m = static_cast<const char*>(memmem(from, size_t(in + avail - from), kMarker, 4));
        if (!m) break;
        const size_t end = size_t(m - in) + 4;
        const char kept[2] = {in[end], in[end + 1]};
        in[end] = 0x03;  // an empty final block, so that the piece is a whole stream
        in[end + 1] = 0x00;
        ok = inflates(end + 2);
        in[end] = kept[0];
        in[end + 1] = kept[1];
        used = end;
        from = m + 1;
      }
      if (!ok) break;
      put(plain, qint64(got));
      if (got >= size_t(kHistory)) {
        history = QByteArray(plain + got - kHistory, kHistory);
      } else {
        history.append(plain, qsizetype(got));
        if (history.size() > kHistory) history.remove(0, history.size() - kHistory);
      }
      pos += used;
    }
    return pos;
  }

  // Large entries in chunks, so that memory stays bounded whatever the sizes claim.
  quint32 Stream(ArchiveFile& file, const ZipEntry& e, extractpipeline::Output& out, Buffers& buffers) {
    buffers.packed.Ensure(kChunk);
    buffers.plain.Ensure(kChunk);
    char* in = buffers.packed.Data();
    char* plain = buffers.plain.Data();
    quint32 crc = 0;
    quint64 done = 0, produced = 0;
    auto put = [&](const char* data, qint64 n) {
      crc = quint32(libdeflate_crc32(crc, data, size_t(n)));
      produced += quint64(n);
      if (produced > e.uncompressedSize) file.Damaged(e.name);
      out.Write(data, n);
      progress_.Add(n);
    };
    if (e.method == kMethodStored) {
      while (done < e.compressedSize) {
        qint64 n = qint64(std::min<quint64>(quint64(kChunk), e.compressedSize - done));
        file.ReadAt(e.dataOffset + done, in, n);
        done += quint64(n);
        put(in, n);
      }
    } else {
      QByteArray history;  // the last 32 KiB written, for zlib to go on from a piece's end
      done = InflatePieces(file, e, buffers, put, history);
      in = buffers.packed.Data();
      plain = buffers.plain.Data();
      if (done < e.compressedSize) {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
        std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
        if (!history.isEmpty() &&
            inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(history.constData()),
                                 uInt(history.size())) != Z_OK)
          file.Damaged(e.name);
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
          if (z.avail_in == 0) {
            if (done >= e.compressedSize) file.Damaged(e.name);
            qint64 n = qint64(std::min<quint64>(quint64(kChunk), e.compressedSize - done));
            file.ReadAt(e.dataOffset + done, in, n);
            done += quint64(n);
            z.next_in = reinterpret_cast<Bytef*>(in);
            z.avail_in = uInt(n);
          }
          z.next_out = reinterpret_cast<Bytef*>(plain);
          z.avail_out = uInt(kChunk);
          rc = inflate(&z, Z_NO_FLUSH);
          if (rc != Z_OK && rc != Z_STREAM_END) file.Damaged(e.name);
          put(plain, kChunk - qint64(z.avail_out));
        }
      }
    }
    if (produced != e.uncompressedSize) file.Damaged(e.name);
    return crc;
  }

  QString archive_;
  const ZipExtractOptions& options_;
  ZipProgressCounter progress_;
  qint64 wholeLimit_ = 0;
};

}  // namespace

bool ZipEntry::IsFolder() const {
  if (fileName.endsWith('/') || (MadeOnWindows(versionMadeBy) && fileName.endsWith('\\'))) return true;
  if (HasUnixMode()) return (UnixMode() & kUnixTypeMask) == kUnixFolder;
  return MadeOnWindows(versionMadeBy) && (externalAttributes & kDosFolder);
}

bool ZipEntry::IsSymlink() const { return HasUnixMode() && (UnixMode() & kUnixTypeMask) == kUnixSymlink; }

bool ZipEntry::HasUnixMode() const {
  return (versionMadeBy >> 8) == kHostUnix && (externalAttributes >> 16) != 0;
}

quint32 ZipEntry::UnixMode() const { return HasUnixMode() ? externalAttributes >> 16 : 0; }

QList<ZipEntry> ListArchive(const QString& archive) {
  ArchiveFile f(archive, kHeaderWindow);
  return ReadDirectory(f);
}

namespace {
// Whether name is already a path as SafeEntryPath gives it: no empty, "." or ".." names.
bool IsPlainPath(QByteArrayView name) {
  qsizetype start = 0;
  for (;;) {
    qsizetype end = name.indexOf('/', start);
    if (end < 0) end = name.size();
    const QByteArrayView part = name.sliced(start, end - start);
    if (part.isEmpty() || part == "." || part == "..") return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}
}  // namespace

QByteArray SafeEntryPath(const QByteArray& entryName, bool windowsReadings) {
  QByteArray name = entryName;
  if (windowsReadings) {
    name.replace('\\', '/');
    if (name.size() >= 2 && name[1] == ':' && QChar::isLetter(uchar(name[0]))) return {};  // drive
  }
  if (name.isEmpty() || name.startsWith('/') || name.contains('\0')) return {};
  if (IsPlainPath(name)) return name;  // shares the entry's bytes: a long list holds them once
  // "sub/../x" stays inside and is "x"; only a ".." that would climb out of the folder escapes.
  QList<QByteArray> kept;
  for (const QByteArray& part : name.split('/')) {
    if (part.isEmpty() || part == ".") continue;
    if (part == "..") {
      if (kept.isEmpty()) return {};
      kept.removeLast();
      continue;
    }
    kept.append(part);
  }
  return kept.join('/');
}

void ExtractAll(const QString& archive, const QString& targetFolder, const ZipExtractOptions& options) {
  ExtractAll(archive, QFile::encodeName(QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath())), {},
             options);
}

void ExtractAll(const QString& archive, const QByteArray& targetFolder, const QByteArray& prefix,
                const ZipExtractOptions& options) {
  try {
    QList<ZipEntry> entries = ListArchive(archive);
    const QByteArray root = targetFolder;
    std::string error;
    platform::NodeInfo there;
    if (!platform::Inspect(root.toStdString(), true, there, error))
      throw EFileError(rsCannotWrite(Shown(root), FromSystem(error)));
    if (there.type == platform::NodeType::Missing && !QDir().mkpath(Shown(root)))
      throw EFileError(rsCannotWrite(Shown(root), rsCannotMakeFolder()));

    // Later entries of the same name replace earlier ones, as when extracted one after another.
    QHash<QByteArray, qsizetype> fileIndex;
    std::vector<Job> jobs;
    QList<QByteArray> folders;  // folder entries; the pipeline makes those on the way to files too
    for (const ZipEntry& e : std::as_const(entries)) {
      if (e.IsSymlink()) continue;
      QByteArray rel = SafeEntryPath(e.fileName, MadeOnWindows(e.versionMadeBy));
      if (rel.isEmpty()) continue;
      if (!prefix.isEmpty()) {
        if (!rel.startsWith(prefix)) continue;
        rel = rel.mid(prefix.size());
        if (rel.isEmpty()) continue;
      }
      if (e.IsFolder()) {
        folders.append(rel);
        continue;
      }
      if (e.HasUnixMode() && (e.UnixMode() & kUnixTypeMask) != 0 &&
          (e.UnixMode() & kUnixTypeMask) != kUnixRegular)
        continue;  // devices, fifos, sockets
      Job job{&e, rel};
      auto known = fileIndex.constFind(rel);
      if (known != fileIndex.constEnd()) {
        jobs[size_t(*known)] = job;
      } else {
        fileIndex.insert(rel, qsizetype(jobs.size()));
        jobs.push_back(job);
      }
    }
    // Archives of many files: the paths are held once, by the jobs.
    fileIndex = {};
    qint64 total = 0;
    for (const Job& job : jobs) total += qint64(job.entry->uncompressedSize);
    Extractor(archive, options, total).Run(root, folders, jobs);
  } catch (const std::bad_alloc&) {
    throw EFileError(rsCannotRead(archive, rsOutOfMemory()));
  }
}

std::optional<QByteArray> ArchiveCommentFromTail(const QByteArray& tail, qsizetype maxSize) {
  // The end record is the last one: its comment runs to the end of the file.
  for (qsizetype at = tail.size() - kEndSize; at >= 0 && tail.size() - at - kEndSize <= maxSize; --at) {
    const uchar* e = U(tail, at);
    if (Get32(e) != kEndSig) continue;
    const qsizetype length = Get16(e + 20);
    if (at + kEndSize + length != tail.size()) continue;
    if (Get16(e + 4) != 0 || Get16(e + 6) != 0) return std::nullopt;  // spanned archives are not ours
    return tail.mid(at + kEndSize, length);
  }
  return std::nullopt;
}

std::optional<QByteArray> ReadArchiveComment(const QString& archive, qsizetype maxSize) {
  QFile file(archive);
  if (maxSize < 0 || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
  const qint64 size = file.size();
  const qint64 tailSize = std::min<qint64>(size, kEndSize + maxSize);
  if (tailSize < kEndSize || !file.seek(size - tailSize)) return std::nullopt;
  const QByteArray tail = file.read(tailSize);
  if (tail.size() != tailSize) return std::nullopt;
  return ArchiveCommentFromTail(tail, maxSize);
}
