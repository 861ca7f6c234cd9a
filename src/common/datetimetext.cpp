#include "common/datetimetext.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTime>

#include "common/errors.h"
#include "common/i18n.h"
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

namespace {
// A locale with the formats used for it, worked out once.
struct Regional {
  QLocale locale;
  QString date;
  QString time;
  // Whether its text reads back for every month and hour; probed on the first write only, as a
  // read never needs it.
  std::optional<bool> reliable;
};

QString RegionalText(TDateTime DateTime, const Regional& r) {
  const TDateTimeParts p = DecodeDateTime(DateTime);
  QString text = r.locale.toString(QDate(p.Year, p.Month, p.Day), r.date);
  const QTime time(p.Hour, p.Minute, p.Second, p.MSec);
  if (time != QTime(0, 0)) text += QLatin1Char(' ') + r.locale.toString(time, r.time);
  return text;
}

std::optional<TDateTime> ReadRegional(const QString& text, const Regional& r) {
  const QDate dateOnly = r.locale.toDate(text, r.date);
  if (dateOnly.isValid()) return Combine(dateOnly, QTime(0, 0));
  // Date and time are read apart (a local date-time may fall in a daylight-saving gap); the
  // blank between them is whichever one leaves a date on the left and a time on the right.
  for (qsizetype i = text.indexOf(QLatin1Char(' ')); i > 0; i = text.indexOf(QLatin1Char(' '), i + 1)) {
    const QDate date = r.locale.toDate(text.left(i), r.date);
    if (!date.isValid()) continue;
    const QTime time = r.locale.toTime(text.mid(i + 1).trimmed(), r.time);
    if (time.isValid()) return Combine(date, time);
  }
  return std::nullopt;
}

// The form written where a locale's own text does not read back (Qt cannot parse some day
// periods and native digits): ISO 8601 with a "T", which no locale's date text looks like.
const QString kFallbackDate = QStringLiteral("yyyy-MM-dd");
const QString kFallbackTime = QStringLiteral("HH:mm:ss");

std::optional<TDateTime> ReadFallback(const QString& text) {
  static const QRegularExpression shape(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}$)"));
  if (!shape.match(text).hasMatch()) return std::nullopt;
  const QDate date = QLocale::c().toDate(text.left(10), kFallbackDate);
  const QTime time = QLocale::c().toTime(text.mid(11), kFallbackTime);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return Combine(date, time);
}

bool RoundTrips(TDateTime whole, const Regional& r) {
  return ReadRegional(RegionalText(whole, r), r) == whole;
}

// Whether a locale's text reads back for every month and every hour of the day: probed once
// per locale and formats, so that a long list is written without reading every date back. Month
// names and day periods are read apart, so each month once and each hour once (with weekdays
// varying among them) cover what the text can hold.
bool Reliable(const Regional& r) {
  static QMutex mutex;
  static QHash<QString, bool> known;
  const QString key = r.locale.bcp47Name() + QLatin1Char('|') + r.date + QLatin1Char('|') + r.time;
  const QMutexLocker lock(&mutex);
  if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
  bool reliable = true;
  for (int hour = 0; hour < 24 && reliable; ++hour) {
    const int month = 1 + hour % 12;
    reliable = RoundTrips(EncodeDateTime({2000 + hour, month, 1 + (hour * 5 + month) % 28, hour, 59 - hour, hour + 1}), r);
  }
  known.insert(key, reliable);
  return reliable;
}

// The formats of the locale last asked for on this thread (a list uses one locale throughout).
Regional& RegionalFor(const QLocale& locale) {
  thread_local std::optional<Regional> last;
  if (!last || last->locale != locale) {
    last = Regional{locale, RegionalDateFormat(locale), RegionalTimeFormat(locale), std::nullopt};
  }
  return *last;
}
}  // namespace

QString DateTimeToStr(TDateTime DateTime, const QLocale& locale) {
  TDateTimeParts parts = DecodeDateTime(DateTime);
  parts.MSec = 0;  // the text carries whole seconds
  const TDateTime whole = EncodeDateTime(parts);
  Regional& regional = RegionalFor(locale);
  if (!regional.reliable) regional.reliable = Reliable(regional);
  const QString text = RegionalText(whole, regional);
  if (*regional.reliable || ReadRegional(text, regional) == whole) return text;
  return QLocale::c().toString(QDate(parts.Year, parts.Month, parts.Day), kFallbackDate) + QLatin1Char('T') +
         QLocale::c().toString(QTime(parts.Hour, parts.Minute, parts.Second), kFallbackTime);
}

TDateTime StrToDateTime(const QString& Str, const QLocale& locale) {
  const QString text = Str.trimmed();
  if (const auto value = ReadFallback(text)) return *value;
  if (const auto value = ReadRegional(text, RegionalFor(locale))) return *value;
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

QLocale InterfaceLocale() {
  const QLocale regional = RegionalSettings();
  const QLocale language(GetDefaultLang());
  return regional.language() == language.language() ? regional : language;
}

QString DateTimeText(TDateTime DateTime) { return DateTimeToStr(DateTime, InterfaceLocale()); }

QString DateTimeTextNever(TDateTime DateTime) { return DateTimeToStrNever(DateTime, InterfaceLocale()); }
