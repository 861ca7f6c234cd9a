#include "engine/zip/zipformat.h"

#include <QStringDecoder>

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

DosTime ToDosTime(const QDateTime& moment) {
  QDateTime local = moment.toLocalTime();
  QDate d = local.date();
  QTime t = local.time();
  if (!local.isValid() || d.year() < 1980) return {0, quint16((1 << 5) | 1)};  // 1980-01-01 00:00:00
  if (d.year() > 2107) return {quint16((23 << 11) | (59 << 5) | 29), quint16((127 << 9) | (12 << 5) | 31)};
  return {quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2)),
          quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day())};
}

QDateTime FromDosTime(quint16 time, quint16 date) {
  QDate d(1980 + (date >> 9), (date >> 5) & 0x0f, date & 0x1f);
  QTime t((time >> 11) & 0x1f, (time >> 5) & 0x3f, (time & 0x1f) * 2);
  if (!d.isValid()) d = QDate(1980, 1, 1);
  if (!t.isValid()) t = QTime(0, 0);
  return QDateTime(d, t, Qt::LocalTime);
}

}  // namespace zipformat
