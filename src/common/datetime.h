#pragma once
// Date-times as the program's files and rules see them: local wall-clock time as days since
// 1899-12-30, the fraction being the time of day; 0.0 means "never". No time zone is attached,
// which is what an archive stamp written on another computer needs.
#include <QDateTime>
#include <functional>

using TDateTime = double;

struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

// Exact to the millisecond; equal parts always give the same double.
TDateTime EncodeDateTime(const TDateTimeParts& parts);
TDateTimeParts DecodeDateTime(TDateTime value);

TDateTime FromQDateTime(const QDateTime& value);  // local wall-clock fields
QDateTime ToQDateTime(TDateTime value);           // Qt::LocalTime with the same fields

// The current local time. Tests replace the clock to work with a fixed "now".
TDateTime Now();
void SetClockForTesting(std::function<TDateTime()> clock);  // empty function restores the real clock
