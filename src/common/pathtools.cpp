#include "common/pathtools.h"

#include <QDir>
#include <QFile>

#include "platform/environment.h"
#include "platform/userfolders.h"

namespace {
// The value of a variable as the expansion sees it; false when it is not set and has no
// Linux stand-in.
bool LookUp(const QString& name, QString& value) {
  for (const auto& [key, val] : platform::ListEnv()) {
    if (QString::fromUtf8(key).compare(name, Qt::CaseInsensitive) == 0) {
      value = QString::fromUtf8(val);
      return true;
    }
  }
  // Paths written for Windows begin with these; give them their place on Linux.
  if (name.compare(QLatin1String("AppData"), Qt::CaseInsensitive) == 0) {
    value = QString::fromStdString(platform::ConfigHomeFolder());
    return true;
  }
  if (name.compare(QLatin1String("HomePath"), Qt::CaseInsensitive) == 0) {
    value = QString::fromStdString(platform::HomeFolder());
    return true;
  }
  if (name.compare(QLatin1String("SystemDrive"), Qt::CaseInsensitive) == 0) {
    value.clear();
    return true;
  }
  if (name.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0) {
    value = QString::fromStdString(platform::TempFolder());
    return true;
  }
  return false;
}
}  // namespace

QString ExpandEnvStr(const QString& szInput) {
  QString result;
  qsizetype pos = 0;
  while (pos < szInput.size()) {
    const qsizetype open = szInput.indexOf(QLatin1Char('%'), pos);
    const qsizetype close = open < 0 ? -1 : szInput.indexOf(QLatin1Char('%'), open + 1);
    if (close < 0) {  // no complete reference left
      result += szInput.mid(pos);
      break;
    }
    result += szInput.mid(pos, open - pos);
    const QString name = szInput.mid(open + 1, close - open - 1);
    QString value;
    if (!name.isEmpty() && LookUp(name, value))
      result += value;
    else
      result += szInput.mid(open, close - open + 1);  // unknown: kept as written
    pos = close + 1;
  }
  return result;
}

bool SameDir(const QString& Path1, const QString& Path2) {
  const auto withSlash = [](const QString& p) { return p.endsWith(QLatin1Char('/')) ? p : p + '/'; };
  return withSlash(Path1) == withSlash(Path2);
}

QString ShownPath(const QByteArray& path) { return QDir::toNativeSeparators(QFile::decodeName(path)); }
