/*
 * Builds the file names of backups and reads them back into process and time. The stamp has a
 * fixed width, so reading works from the end of the name and the process part may hold anything,
 * parentheses included. ReadSyncCopyName deals with names that carry an extra mark after the
 * stamp: it strips the mark and passes the rest to ReadBackupFileName, so one set of rules decides
 * what a valid name is.
 */
#include "common/archivename.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include "common/constants.h"

namespace {
// Five fields of two digits: year, month, day, hour and minute.
constexpr int kStampLength = 10;
// "(" + stamp + ")" between the name part and the extension.
constexpr int kStampBlock = kStampLength + 2;

// Two ASCII digits as a number, or -1. Other scripts' digits never appear in our stamps.
int twoDigits(const QString& s, int at) {
  // Reads two characters without a bounds check; the caller has to have measured the name first.
  const QChar a = s.at(at), b = s.at(at + 1);
  if (a < u'0' || a > u'9' || b < u'0' || b > u'9') return -1;
  return (a.unicode() - u'0') * 10 + (b.unicode() - u'0');
}
}  // namespace

QString BackupFileName(const QString& Process, TDateTime DateTime) {
  const TDateTimeParts p = DecodeDateTime(DateTime);
  // 7 March 2024 at 09:05 becomes 2403070905. Seconds are not kept, so two backups of one process
  // within the same minute get the same name.
  const QString stamp = QStringLiteral("%1%2%3%4%5")
                            .arg(p.Year % 100, 2, 10, QChar(u'0'))
                            .arg(p.Month, 2, 10, QChar(u'0'))
                            .arg(p.Day, 2, 10, QChar(u'0'))
                            .arg(p.Hour, 2, 10, QChar(u'0'))
                            .arg(p.Minute, 2, 10, QChar(u'0'));
  return BackupFilePrefix + Process + u'(' + stamp + u')' + CompressionExtension;
}

bool MatchesBackupMask(const QString& FileName) {
  // Prefix and extension cannot overlap ("-" against "."), so two end checks are the whole mask.
  return FileName.startsWith(BackupFilePrefix, Qt::CaseInsensitive) &&
         FileName.endsWith(CompressionExtension, Qt::CaseInsensitive);
}

std::optional<TBackupName> ReadBackupFileName(const QString& FileName) {
  const int prefix = int(BackupFilePrefix.size());
  const int ext = int(CompressionExtension.size());
  // What is left once the fixed parts are taken off is the process name. For a process "a(b)" this
  // gives 4, and the parenthesis looked for is the one after those four characters, not the one
  // inside them.
  const int nameLength = int(FileName.size()) - prefix - kStampBlock - ext;
  // The length test guards each at() below: a name too short for prefix, stamp and extension would
  // be read out of range. Zero passes, giving an empty process name.
  if (nameLength < 0 || !MatchesBackupMask(FileName)) return std::nullopt;
  const int open = prefix + nameLength;
  const int stampAt = open + 1;
  if (FileName.at(open) != u'(' || FileName.at(stampAt + kStampLength) != u')') return std::nullopt;

  const int year = twoDigits(FileName, stampAt), month = twoDigits(FileName, stampAt + 2),
            day = twoDigits(FileName, stampAt + 4), hour = twoDigits(FileName, stampAt + 6),
            minute = twoDigits(FileName, stampAt + 8);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0) return std::nullopt;
  // Digits alone are not enough: month 13, 30 February or hour 24 is turned down here.
  if (!QDate::isValid(2000 + year, month, day) || !QTime::isValid(hour, minute, 0)) return std::nullopt;

  // The stamp holds no century, so years are read as 2000 to 2099.
  return TBackupName{FileName.mid(prefix, nameLength),
                     EncodeDateTime({2000 + year, month, day, hour, minute})};
}

std::optional<TSyncCopyName> ReadSyncCopyName(const QString& FileName) {
  // A name that already reads as a backup is the archive itself and not a copy of it.
  if (!MatchesBackupMask(FileName) || ReadBackupFileName(FileName)) return std::nullopt;
  // Static, so the pattern is built once for many names. The first group runs to the end of a
  // ten-digit stamp, and exactly one mark must follow: a sync-conflict tag, a "conflicted copy"
  // note or a bare number in parentheses.
  static const QRegularExpression mark(
      QStringLiteral("^(.*\\(\\d{10}\\))"
                     "(\\.sync-conflict-\\d{8}-\\d{6}-[A-Z0-9]{7}"
                     "| \\((?:[^()]+'s )?conflicted copy(?: [^()]+)? \\d{4}-\\d{2}-\\d{2}(?: \\d{6})?(?: \\(\\d{1,3}\\))?\\)"
                     "| \\(\\d{1,3}\\))$"),
      QRegularExpression::CaseInsensitiveOption);
  const QString stem = FileName.chopped(CompressionExtension.size());
  const QRegularExpressionMatch m = mark.match(stem);
  if (!m.hasMatch()) return std::nullopt;
  // The stem "-game(2403070905) (1)" leaves "-game(2403070905)", and the extension is put back to
  // give the name the copy was made from.
  const QString copied = m.captured(1) + CompressionExtension;
  const std::optional<TBackupName> read = ReadBackupFileName(copied);
  // The pattern checks only that the stamp has ten digits; an impossible date is rejected here.
  if (!read) return std::nullopt;
  return TSyncCopyName{*read, copied};
}
