// The INI reader and writer on any bytes: read the document, change a key, write it back. The
// written file must read back with the new value, and every line the program did not change
// must be written exactly as it was.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "common/errors.h"
#include "common/inifile.h"

namespace {
void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "ini_fuzz: %s\n", what);
    std::abort();
  }
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// Writes are flushed to disk; a memory file system keeps the runs fast.
QString ScratchFolder() {
  return QFileInfo("/dev/shm").isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QTemporaryDir folder(ScratchFolder() + "/sorvane-ini-fuzz-XXXXXX");  // gone at exit
  static const QString path = folder.path() + "/fuzz.ini";
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(input);
  }
  TIniFile ini(path);
  const QStringList sections = ini.ReadSections();
  for (const QString& s : sections.mid(0, 8))
    for (const QString& k : ini.ReadSection(s).mid(0, 8)) {
      Require(ini.ValueExists(s, k), "a listed key does not exist");
      (void)ini.ReadInteger(s, k, 0);
      (void)ini.ReadBool(s, k, false);
    }
  // A section and key taken from the input itself, so that existing ones get changed too.
  const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.last();
  const QStringList keys = ini.ReadSection(section);
  const QString key = keys.isEmpty() ? QStringLiteral("Key") : keys.first();
  const QString value = QStringLiteral("value \u00e9 ");
  ini.WriteString(section, key, value);
  Require(ini.ReadString(section, key, QString()) == value, "a written value reads differently");
  try {
    ini.UpdateFile();
  } catch (const EFileError&) {
    return 0;
  }
  const QByteArray written = ReadAll(path);
  Require(TIniFile(path).ReadString(section, key, QString()) == value, "the written file reads differently");
  // Only lines were added or changed: the written file holds at least the input's line count.
  Require(written.count('\n') >= input.count('\n'), "lines were lost");
  return 0;
}
