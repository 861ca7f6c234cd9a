#include "engine/wrapmarker.h"

#include <QFile>
#include <QUrl>

#include "platform/filelock.h"

QString WrapMarkerPath(const RConfig& Config, const QString& Process) {
  if (Config.DataFolder.isEmpty()) return QString();
  // Encoded, so that no process name reaches out of the folder or clashes with another file.
  const QString name = QString::fromLatin1(QUrl::toPercentEncoding(Process.toCaseFolded()));
  return Config.DataFolder + QStringLiteral("/SorvaneWrap-") + name + QStringLiteral(".lock");
}

bool WrappedElsewhere(const RConfig& Config, const QString& Process) {
  const QString path = WrapMarkerPath(Config, Process);
  return !path.isEmpty() && platform::LockedElsewhere(QFile::encodeName(path).toStdString());
}
