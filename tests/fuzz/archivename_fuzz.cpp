// The archive-name reader on any text: a name it accepts is one BackupFileName writes, and
// writing it again gives the same name apart from letter case.
#include <QByteArray>
#include <cstdio>
#include <cstdlib>

#include "common/archivename.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  (void)MatchesBackupMask(name);
  const auto read = ReadBackupFileName(name);
  if (!read) return 0;
  const QString again = BackupFileName(read->NamePart, read->DateTime);
  if (again.compare(name, Qt::CaseInsensitive) != 0 || !MatchesBackupMask(name)) {
    std::fprintf(stderr, "archivename_fuzz: %s reads back as %s\n", qPrintable(name), qPrintable(again));
    std::abort();
  }
  return 0;
}
