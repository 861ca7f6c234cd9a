#pragma once
// A ZIP archive appended to a program file, the way a self-contained installer carries the files
// it installs: the program's own bytes, the archive, then a trailer (the file's last 24 bytes)
// holding the archive's offset and length (little-endian 64-bit numbers) and a magic.
#include <QString>
#include <QtGlobal>
#include <optional>

struct AppendedArchive {
  quint64 offset = 0;
  quint64 length = 0;
};

// Writes program, archive and the trailer into destination, executable by everybody: built under
// a temporary name beside it, flushed and renamed into place only when complete. Throws
// EFileError naming the file that could not be read or written.
void WriteAppendedArchive(const QString& program, const QString& archive, const QString& destination);

// Where the archive appended to file lies, when the program's own bytes end at imageSize.
// Nothing when no byte follows them. Throws EFileError when bytes follow that are not exactly an
// archive starting there and its trailer at the end: a file cut short or damaged.
std::optional<AppendedArchive> FindAppendedArchive(const QString& file, quint64 imageSize);

// Copies the appended archive out of file into destination, a new file only its owner can read.
// Throws EFileError.
void CopyAppendedArchive(const QString& file, const AppendedArchive& where, const QString& destination);
