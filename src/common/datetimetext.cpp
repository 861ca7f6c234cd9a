#include "common/datetimetext.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>

#include "common/errors.h"
#include "common/texttools.h"
#include "platform/environment.h"

namespace {
std::optional<QLocale>& TestLocale() {
  static std::optional<QLocale> locale;
  return locale;
}

}  // namespace

QLocale RegionalSettingsFromEnvironment() {
  // The same precedence the C library gives these variables for time formats.
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const auto value = platform::GetEnv(name);
    if (!value || value->empty()) continue;
    QString code = QString::fromStdString(*value);
    code = code.left(code.indexOf(QLatin1Char('.'))).left(code.indexOf(QLatin1Char('@')));
    if (code == QLatin1String("C") || code == QLatin1String("POSIX")) return QLocale::c();
    return QLocale(code);
  }
  return QLocale::c();
}

namespace {
// Rewrites the pattern letters of a Qt date/time format outside quoted literals: each run of
// the same letter goes through change(letter, count), which returns its replacement.
template <typename Change>
QString MapFormat(const QString& format, Change change) {
  QString out;
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    if (c == QLatin1Char('\'')) {  // a literal runs to the next quote
      const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
      const qsizetype stop = end < 0 ? format.size() : end + 1;
      out += format.mid(i, stop - i);
      i = stop;
      continue;
    }
    qsizetype run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    out += c.isLetter() ? change(c, run) : format.mid(i, run);
    i += run;
  }
  return out;
}

TDateTime Combine(const QDate& date, const QTime& time) {
  return EncodeDateTime(
      {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec()});
}
}  // namespace

QLocale RegionalSettings() {
  if (TestLocale()) return *TestLocale();
  // Read once: the regional settings of a run do not change under it.
  static const QLocale fromEnvironment = RegionalSettingsFromEnvironment();
  return fromEnvironment;
}

void SetRegionalSettingsForTesting(std::optional<QLocale> locale) { TestLocale() = std::move(locale); }

QString RegionalDateFormat(const QLocale& locale) {
  // Short formats have two-digit years, which read back into the wrong century.
  return MapFormat(locale.dateFormat(QLocale::ShortFormat), [](QChar c, qsizetype n) {
    return c == QLatin1Char('y') ? QStringLiteral("yyyy") : QString(n, c);
  });
}

QString RegionalTimeFormat(const QLocale& locale) {
  // The long format ends in a zone name, which no stored local time has.
  QString format = MapFormat(locale.timeFormat(QLocale::LongFormat), [](QChar c, qsizetype n) {
    return c == QLatin1Char('t') ? QString() : QString(n, c);
  });
  format.replace(QLatin1String("()"), QString());
  format = format.simplified();
  if (!format.contains(QLatin1Char('s')) || !format.contains(QLatin1Char('m'), Qt::CaseSensitive))
    format = QStringLiteral("HH:mm:ss");  // every written time must carry its seconds
  return format;
}

QString DateTimeToStr(TDateTime DateTime, const QLocale& locale) {
  const TDateTimeParts p = DecodeDateTime(DateTime);
  QString text = locale.toString(QDate(p.Year, p.Month, p.Day), RegionalDateFormat(locale));
  const QTime time(p.Hour, p.Minute, p.Second, p.MSec);
  if (time != QTime(0, 0)) text += QLatin1Char(' ') + locale.toString(time, RegionalTimeFormat(locale));
  return text;
}

TDateTime StrToDateTime(const QString& Str, const QLocale& locale) {
  const QString text = Str.trimmed();
  const QString dateFormat = RegionalDateFormat(locale);
  const QString timeFormat = RegionalTimeFormat(locale);
  const QDate dateOnly = locale.toDate(text, dateFormat);
  if (dateOnly.isValid()) return Combine(dateOnly, QTime(0, 0));
  // Date and time are read apart (a local date-time may fall in a daylight-saving gap); the
  // blank between them is whichever one leaves a date on the left and a time on the right.
  for (qsizetype i = text.indexOf(QLatin1Char(' ')); i > 0; i = text.indexOf(QLatin1Char(' '), i + 1)) {
    const QDate date = locale.toDate(text.left(i), dateFormat);
    if (!date.isValid()) continue;
    const QTime time = locale.toTime(text.mid(i + 1).trimmed(), timeFormat);
    if (time.isValid()) return Combine(date, time);
  }
  throw EConvertError(
      QCoreApplication::translate("unittools", "\"%1\" no es una fecha y hora válida").arg(Str));
}

QString DateTimeToStrNever(TDateTime DateTime, const QLocale& locale) {
  if (DateTime == 0.0) return rsNever();
  return DateTimeToStr(DateTime, locale);
}

TDateTime StrNeverToDateTime(const QString& Str, const QLocale& locale) {
  if (Str == rsNever()) return 0.0;
  return StrToDateTime(Str, locale);
}

TDateTime StripSeconds(TDateTime DateTime) {
  TDateTimeParts p = DecodeDateTime(DateTime);
  p.Second = 0;
  p.MSec = 0;
  return EncodeDateTime(p);
}
