#include "engine/zip/zipformat.h"

#include <QStringDecoder>

#include <algorithm>
#include <ctime>

namespace zipformat {

bool NeedsUtf8Flag(const QByteArray& name) {
  bool ascii = true;
  for (char c : name)
    if (uchar(c) >= 0x80) ascii = false;
  if (ascii) return false;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(name);
  Q_UNUSED(text);
  return !utf8.hasError();
}

bool MadeOnWindows(quint16 versionMadeBy) {
  switch (versionMadeBy >> 8) {
    case 0:   // MS-DOS and OS/2 (FAT)
    case 6:   // OS/2 HPFS
    case 10:  // Windows NTFS (APPNOTE)
    case 11:  // Windows NTFS (Info-ZIP's number)
    case 14:  // VFAT
      return true;
    default:
      return false;
  }
}

void RefreshLocalZone() { tzset(); }

DosTime ToDosTime(qint64 secondsSinceEpoch) {
  // localtime_r, unlike Qt's local time, neither locks nor looks at the zone file on every call:
  // a backup of 100,000 files would spend a fifth of its system time there.
  const time_t t = time_t(secondsSinceEpoch);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr || local.tm_year + 1900 < 1980)
    return {0, quint16((1 << 5) | 1)};  // 1980-01-01 00:00:00
  if (local.tm_year + 1900 > 2107)
    return {quint16((23 << 11) | (59 << 5) | 29), quint16((127 << 9) | (12 << 5) | 31)};
  return {quint16((local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2)),
          quint16(((local.tm_year + 1900 - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday)};
}

QDateTime FromDosTime(quint16 time, quint16 date) {
  QDate d(1980 + (date >> 9), (date >> 5) & 0x0f, date & 0x1f);
  QTime t((time >> 11) & 0x1f, (time >> 5) & 0x3f, (time & 0x1f) * 2);
  if (!d.isValid()) d = QDate(1980, 1, 1);
  if (!t.isValid()) t = QTime(0, 0);
  return QDateTime(d, t, Qt::LocalTime);
}

}  // namespace zipformat
