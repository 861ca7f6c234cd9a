#include "common/versiontools.h"

#include <QCoreApplication>

#include "common/errors.h"
#include "common/texttools.h"
#include "platform/versionstamp.h"

QString GetVersion() { return QString::fromLatin1(platform::ProgramVersionText()); }

namespace {
qint32 VersionField(const QString& version, quint8 index) {
  const QString text = ParStr(version, index, QLatin1Char('.'));
  bool ok = false;
  const qint32 value = text.toInt(&ok, 10);
  // toInt accepts blanks around the digits; a version field has none.
  if (!ok || text.trimmed() != text)
    throw EConvertError(
        QCoreApplication::translate("unittools", "\"%1\" no es un número entero válido").arg(text));
  return value;
}
}  // namespace

qint32 CompareVer(const QString& A, const QString& B) {
  qint32 a[4], b[4];
  for (quint8 i = 0; i < 4; ++i) a[i] = VersionField(A, i + 1);
  for (quint8 i = 0; i < 4; ++i) b[i] = VersionField(B, i + 1);
  for (int i = 0; i < 4; ++i) {
    if (a[i] > b[i]) return 1;
    if (a[i] < b[i]) return -1;
  }
  return 0;
}

platform::TFileVersionInfo GetFileVersion(const QString& AFileName) {
  return platform::GetFileVersion(AFileName.toStdString());
}

QString GetFileVersionString(const QString& FileName) {
  return QString::fromStdString(platform::GetFileVersionString(FileName.toStdString()));
}
