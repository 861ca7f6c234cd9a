#include "common/datetime.h"

#include <QDate>
#include <cmath>

namespace {
constexpr qint64 kMSecPerDay = 24LL * 60 * 60 * 1000;
const QDate kEpoch(1899, 12, 30);
std::function<TDateTime()>& testClock() {
  static std::function<TDateTime()> c;
  return c;
}
}  // namespace

TDateTime EncodeDateTime(const TDateTimeParts& p) {
  const qint64 days = kEpoch.daysTo(QDate(p.Year, p.Month, p.Day));
  const qint64 ms = ((qint64(p.Hour) * 60 + p.Minute) * 60 + p.Second) * 1000 + p.MSec;
  // Before the epoch the fraction still counts forward from midnight, as the format has it.
  const double frac = double(ms) / double(kMSecPerDay);
  return days >= 0 ? double(days) + frac : double(days) - frac;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  double whole = std::trunc(value);
  qint64 ms = std::llround(std::fabs(value - whole) * double(kMSecPerDay));
  if (ms >= kMSecPerDay) {  // rounding reached the next midnight
    ms -= kMSecPerDay;
    whole += value >= 0 ? 1 : -1;
  }
  const QDate date = kEpoch.addDays(qint64(whole));
  TDateTimeParts p;
  p.Year = date.year();
  p.Month = date.month();
  p.Day = date.day();
  p.Hour = int(ms / 3600000);
  p.Minute = int(ms / 60000 % 60);
  p.Second = int(ms / 1000 % 60);
  p.MSec = int(ms % 1000);
  return p;
}

TDateTime FromQDateTime(const QDateTime& value) {
  const QDate d = value.date();
  const QTime t = value.time();
  return EncodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()});
}

QDateTime ToQDateTime(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  return QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second, p.MSec), Qt::LocalTime);
}

TDateTime Now() {
  if (testClock()) return testClock()();
  return FromQDateTime(QDateTime::currentDateTime());
}

void SetClockForTesting(std::function<TDateTime()> c) { testClock() = std::move(c); }
