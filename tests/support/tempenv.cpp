#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempEnv::TempEnv() : oldCwd_(QDir::currentPath()) {
  if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
  for (const QString& d : {Home(), ConfigHome(), ConfigDir(), Work(), Path("tmp")}) QDir().mkpath(d);
  SetEnv("HOME", Home());
  SetEnv("XDG_CONFIG_HOME", ConfigHome());
  SetEnv("XDG_CONFIG_DIRS", ConfigDir());
  SetEnv("XDG_STATE_HOME", Path("home/.local/state"));
  SetEnv("TMPDIR", Path("tmp"));
  // The user's runtime folder holds the lock that keeps a second Sorvane out: each test its own.
  QDir().mkpath(Path("run"));
  QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  SetEnv("XDG_RUNTIME_DIR", Path("run"));
  QDir::setCurrent(Work());
}

TempEnv::~TempEnv() {
  QDir::setCurrent(oldCwd_);
  for (auto it = saved_.begin(); it != saved_.end(); ++it) {
    if (it.value())
      qputenv(it.key().constData(), *it.value());
    else
      qunsetenv(it.key().constData());
  }
}

QString TempEnv::Home() const { return Path("home"); }
QString TempEnv::ConfigHome() const { return Path("home/.config"); }
QString TempEnv::ConfigDir() const { return Path("etc-xdg"); }
QString TempEnv::Work() const { return Path("work"); }
QString TempEnv::Path(const QString& relative) const { return dir_.path() + "/" + relative; }

void TempEnv::SetEnv(const char* name, const QString& value) {
  if (!saved_.contains(name))
    saved_.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
  qputenv(name, value.toUtf8());
}

void TempEnv::UnsetEnv(const char* name) {
  if (!saved_.contains(name))
    saved_.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
  qunsetenv(name);
}

void TempEnv::WriteFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray TempEnv::ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return f.readAll();
}
