#include "engine/zip/zipformat.h"

namespace zipformat {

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
