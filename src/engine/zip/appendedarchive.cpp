#include "engine/zip/appendedarchive.h"

#include <QFile>
#include <QSaveFile>

#include "common/errors.h"
#include "engine/zip/zipformat.h"

using namespace zipformat;

namespace {

const QByteArray kMagic = QByteArrayLiteral("SVSETUP1");
constexpr qint64 kTrailerSize = 24;
constexpr qint64 kBlock = 1 << 20;

void OpenToRead(QFile& in) {
  if (!in.open(QIODevice::ReadOnly)) throw EFileError(rsCannotRead(in.fileName(), in.errorString()));
}

// Copies length bytes from in's position to out.
void CopyBytes(QFile& in, QFileDevice& out, quint64 length) {
  QByteArray block;
  while (length > 0) {
    block = in.read(qint64(std::min<quint64>(length, kBlock)));
    if (block.isEmpty()) throw EFileError(rsCannotRead(in.fileName(), in.errorString()));
    if (out.write(block) != block.size()) throw EFileError(rsCannotWrite(out.fileName(), out.errorString()));
    length -= quint64(block.size());
  }
}

}  // namespace

void WriteAppendedArchive(const QString& program, const QString& archive, const QString& destination) {
  QFile code(program), zip(archive);
  OpenToRead(code);
  OpenToRead(zip);
  QSaveFile out(destination);
  if (!out.open(QIODevice::WriteOnly)) throw EFileError(rsCannotWrite(destination, out.errorString()));
  const quint64 offset = quint64(code.size()), length = quint64(zip.size());
  CopyBytes(code, out, offset);
  CopyBytes(zip, out, length);
  QByteArray trailer;
  Put64(trailer, offset);
  Put64(trailer, length);
  trailer += kMagic;
  if (out.write(trailer) != trailer.size() || !out.flush() ||
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther) ||
      !out.commit())
    throw EFileError(rsCannotWrite(destination, out.errorString()));
}

std::optional<AppendedArchive> FindAppendedArchive(const QString& file, quint64 imageSize) {
  QFile in(file);
  OpenToRead(in);
  const quint64 size = quint64(in.size());
  if (size == imageSize) return std::nullopt;
  const auto damaged = [&file] { return EFileError(rsDamagedArchive(file)); };
  if (size < imageSize + kTrailerSize || !in.seek(qint64(size) - kTrailerSize)) throw damaged();
  const QByteArray trailer = in.read(kTrailerSize);
  if (trailer.size() != kTrailerSize || !trailer.endsWith(kMagic)) throw damaged();
  const auto* p = reinterpret_cast<const uchar*>(trailer.constData());
  const AppendedArchive where{Get64(p), Get64(p + 8)};
  // The archive fills exactly the bytes between the program and the trailer.
  if (where.offset != imageSize || where.length != size - kTrailerSize - imageSize) throw damaged();
  return where;
}

void CopyAppendedArchive(const QString& file, const AppendedArchive& where, const QString& destination) {
  QFile in(file);
  OpenToRead(in);
  if (!in.seek(qint64(where.offset))) throw EFileError(rsCannotRead(file, in.errorString()));
  QFile out(destination);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    throw EFileError(rsCannotWrite(destination, out.errorString()));
  CopyBytes(in, out, where.length);
  if (!out.flush()) throw EFileError(rsCannotWrite(destination, out.errorString()));
}
