#include "engine/updatedescriptor.h"

#include <QRegularExpression>

#include "common/errors.h"

QStringList SplitLines(const QByteArray& Body) {
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = QString::fromUtf8(Body).split(lineEnd);
  // A final line break ends the last line; it does not start another one.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void ClearUpdateData(RUpdateData& Data) { Data = RUpdateData(); }

namespace {

qint32 ToLevel(const QString& text) {
  // Decimal digits with an optional sign, nothing else: no blanks, no hex, no empty text.
  static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
  bool ok = false;
  const qint32 level = decimal.match(text).hasMatch() ? text.toInt(&ok, 10) : 0;
  if (!ok) {
    // Never shown: the check that reads the level reports the descriptor as unusable.
    throw EConvertError(QStringLiteral("ANTI_HAMMERING=%1").arg(text));
  }
  return level;
}

}  // namespace

void ParseUpdateData(const QStringList& Lines, RUpdateData& Data) {
  ClearUpdateData(Data);
  QString level;
  bool hasLevel = false;
  for (const QString& line : Lines) {
    const QString key = line.section(QLatin1Char('='), 0, 0);
    const QString value = line.section(QLatin1Char('='), 1, 1);
    if (key == KeyChannel) {
      Data.Channel = value;
    } else if (key == KeyServerVersion) {
      Data.NewVersion = value;
    } else if (key == KeyRequiredVersion) {
      Data.RequiredVersion = value;
    } else if (key == KeyParameters) {
      Data.Parameters = value;
    } else if (key == KeyFileName) {
      Data.FileName = value;
    } else if (key == KeyDownloadURL) {
      Data.DownloadURL = value;
    } else if (key == KeyAntiHammering) {
      level = value;
      hasLevel = true;
    } else if (key == KeySignature) {
      Data.Signature = value;
    }
  }
  // Only the line that counts (the last) is converted, after the others have been read.
  if (hasLevel) Data.AntiHammering = ToLevel(level);
}
