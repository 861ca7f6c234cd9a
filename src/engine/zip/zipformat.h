#pragma once
// Pieces of the ZIP format (PKWARE APPNOTE) that the writer and the reader share: record
// signatures, little-endian fields, DOS times, and the texts of the errors both raise.
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <cstring>

namespace zipformat {

constexpr quint32 kLocalHeaderSig = 0x04034b50;
constexpr quint32 kCentralHeaderSig = 0x02014b50;
constexpr quint32 kEndSig = 0x06054b50;
constexpr quint32 kZip64EndSig = 0x06064b50;
constexpr quint32 kZip64LocatorSig = 0x07064b50;
constexpr quint32 kDataDescriptorSig = 0x08074b50;

constexpr qsizetype kLocalHeaderSize = 30;
constexpr qsizetype kCentralHeaderSize = 46;
constexpr qsizetype kEndSize = 22;
constexpr qsizetype kZip64EndSize = 56;
constexpr qsizetype kZip64LocatorSize = 20;

constexpr quint16 kExtraZip64 = 0x0001;
constexpr quint16 kExtraNtfs = 0x000a;
constexpr quint16 kExtraTimestamp = 0x5455;
constexpr quint16 kExtraUnicodePath = 0x7075;

constexpr quint16 kFlagEncrypted = 0x0001;
constexpr quint16 kFlagDataDescriptor = 0x0008;
constexpr quint16 kFlagStrongEncryption = 0x0040;
constexpr quint16 kFlagUtf8 = 0x0800;

constexpr quint16 kMethodStored = 0;
constexpr quint16 kMethodDeflate = 8;

constexpr quint16 kHostUnix = 3;
constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixRegular = 0100000;
constexpr quint32 kUnixFolder = 0040000;
constexpr quint32 kUnixSymlink = 0120000;
constexpr quint32 kDosReadOnly = 0x01;
constexpr quint32 kDosFolder = 0x10;

constexpr quint32 kMax32 = 0xffffffffu;
constexpr quint16 kMax16 = 0xffffu;

inline quint16 Get16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
inline quint32 Get32(const uchar* p) { return quint32(Get16(p)) | (quint32(Get16(p + 2)) << 16); }
inline quint64 Get64(const uchar* p) { return quint64(Get32(p)) | (quint64(Get32(p + 4)) << 32); }

inline void Put16(QByteArray& out, quint16 v) {
  out.append(char(v & 0xff));
  out.append(char(v >> 8));
}
inline void Put32(QByteArray& out, quint32 v) {
  Put16(out, quint16(v & 0xffff));
  Put16(out, quint16(v >> 16));
}
inline void Put64(QByteArray& out, quint64 v) {
  Put32(out, quint32(v & 0xffffffffu));
  Put32(out, quint32(v >> 32));
}
inline void Set32(QByteArray& out, qsizetype at, quint32 v) {
  for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xff);
}

// Whether an entry name needs the UTF-8 flag: it holds bytes above ASCII and they are valid UTF-8.
// Other names are written as they are, without the flag (raw bytes, as Unix tools do).
bool NeedsUtf8Flag(const QByteArray& name);

// Whether an archive's "version made by" host is DOS, OS/2 or Windows: only their names may use
// "\" as a separator and "X:" as a drive, and are code page 437 without the UTF-8 flag.
bool MadeOnWindows(quint16 versionMadeBy);

// DOS date and time fields of a local time, clamped to the range they can hold (1980 to 2107,
// two-second steps).
struct DosTime {
  quint16 time = 0;
  quint16 date = 0;
};
DosTime ToDosTime(qint64 secondsSinceEpoch);
// Takes up the time zone now in force, for the ToDosTime calls that follow (once per archive).
void RefreshLocalZone();
QDateTime FromDosTime(quint16 time, quint16 date);  // local time; invalid fields give 1980-01-01

// Texts of the errors, translated at the time they are raised.
inline QString rsNotAFolder() { return QCoreApplication::translate("unitmain", "no es una carpeta"); }
inline QString rsCannotMakeFolder() {
  return QCoreApplication::translate("unitmain", "no se puede crear la carpeta");
}
inline QString rsNotARegularFile() {
  return QCoreApplication::translate("unitmain", "no es un archivo normal");
}
inline QString rsFolderNotReadable() {
  return QCoreApplication::translate("unitmain", "no se puede leer la carpeta");
}
inline QString rsOutOfMemory() { return QCoreApplication::translate("unitmain", "memoria insuficiente"); }
inline QString rsNameTaken() {
  return QCoreApplication::translate("unitmain", "ya existe un archivo con ese nombre");
}
inline QString rsCannotRead(const QString& file, const QString& reason) {
  return QCoreApplication::translate("unitmain", "No se puede leer el archivo \"%1\": %2").arg(file, reason);
}
inline QString rsCannotWrite(const QString& file, const QString& reason) {
  return QCoreApplication::translate("unitmain", "No se puede escribir el archivo \"%1\": %2")
      .arg(file, reason);
}
inline QString rsFileChanged(const QString& file) {
  return QCoreApplication::translate("unitmain", "El archivo \"%1\" ha cambiado mientras se copiaba.")
      .arg(file);
}
inline QString rsDamagedArchive(const QString& archive) {
  return QCoreApplication::translate("unitmain", "El archivo \"%1\" no es un ZIP válido o está dañado.")
      .arg(archive);
}
inline QString rsDamagedEntry(const QString& archive, const QString& entry) {
  return QCoreApplication::translate("unitmain", "La entrada \"%2\" del archivo \"%1\" está dañada.")
      .arg(archive, entry);
}
inline QString rsEncryptedEntry(const QString& archive, const QString& entry) {
  return QCoreApplication::translate("unitmain", "El archivo \"%1\" contiene una entrada cifrada: \"%2\".")
      .arg(archive, entry);
}
inline QString rsUnsupportedMethod(const QString& archive, const QString& entry, int method) {
  return QCoreApplication::translate(
             "unitmain", "El archivo \"%1\" usa un método de compresión no admitido (%3) en \"%2\".")
      .arg(archive, entry)
      .arg(method);
}
inline QString rsCrcMismatch(const QString& archive, const QString& entry) {
  return QCoreApplication::translate("unitmain", "Error de CRC en \"%2\" del archivo \"%1\".")
      .arg(archive, entry);
}

}  // namespace zipformat
