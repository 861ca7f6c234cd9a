#pragma once
// Date-times as text in the user's regional settings, for lists, questions and the game list file.
// Written in the locale's order of day, month and year with a four-digit year, then a blank and
// the locale's long time without a zone name; the time is left out at exactly midnight. Read back
// with the same settings, so a date-time with whole seconds survives the round trip. In the few
// locales whose text Qt cannot read back (some day periods and native digits), a date-time whose
// text would not survive is written as "2024-01-05T14:03:09" instead; that form is read in
// every locale.
#include <QLocale>
#include <QString>
#include <optional>

#include "common/datetime.h"

// The regional settings of this run: LC_ALL, else LC_TIME, else LANG ("C", "POSIX" or nothing
// give the C locale), read from the environment at the first call. Tests may replace them.
QLocale RegionalSettings();
QLocale RegionalSettingsFromEnvironment();                          // read now, not cached
void SetRegionalSettingsForTesting(std::optional<QLocale> locale);  // nullopt: back to the environment

// The formats actually used for a locale (exposed so that tests can check their shape).
QString RegionalDateFormat(const QLocale& locale);
QString RegionalTimeFormat(const QLocale& locale);

// 0.0 is written as a date like any other (1899-12-30).
QString DateTimeToStr(TDateTime DateTime, const QLocale& locale = RegionalSettings());
// Raises EConvertError when Str is not a date, optionally followed by a blank and a time.
TDateTime StrToDateTime(const QString& Str, const QLocale& locale = RegionalSettings());

// As above, with rsNever() for 0.0 both ways.
QString DateTimeToStrNever(TDateTime DateTime, const QLocale& locale = RegionalSettings());
TDateTime StrNeverToDateTime(const QString& Str, const QLocale& locale = RegionalSettings());

// The locale of date-times shown inside the program's texts (questions, messages, notifications):
// the regional settings when they are of the interface language, else that language's own, so
// that a Spanish sentence never carries an English month. Stored dates keep RegionalSettings().
QLocale InterfaceLocale();
QString DateTimeText(TDateTime DateTime);       // DateTimeToStr in InterfaceLocale()
QString DateTimeTextNever(TDateTime DateTime);  // the same, rsNever() for 0.0

// The same date-time with seconds and milliseconds cut off (10:59:59.999 gives 10:59:00).
TDateTime StripSeconds(TDateTime DateTime);
