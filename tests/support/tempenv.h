#pragma once
// Every test runs in a home of its own: HOME, XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_STATE_HOME,
// TMPDIR, XDG_RUNTIME_DIR and the current folder point into a fresh temporary folder, restored when the
// fixture ends. Nothing a test does touches the real home folder.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <optional>

class TempEnv {
 public:
  TempEnv();
  ~TempEnv();
  TempEnv(const TempEnv&) = delete;
  TempEnv& operator=(const TempEnv&) = delete;

  QString Root() const { return dir_.path(); }
  QString Home() const;        // Root()/home
  QString ConfigHome() const;  // Root()/home/.config
  QString ConfigDir() const;   // Root()/etc-xdg (first of XDG_CONFIG_DIRS)
  QString Work() const;        // Root()/work, the current folder
  QString Path(const QString& relative) const;  // Root()/relative

  void SetEnv(const char* name, const QString& value);
  void UnsetEnv(const char* name);

  static void WriteFile(const QString& path, const QByteArray& data);  // creates folders
  static QByteArray ReadFile(const QString& path);

 private:
  QTemporaryDir dir_;
  QString oldCwd_;
  QMap<QByteArray, std::optional<QByteArray>> saved_;
};

class TempEnvTest : public testing::Test {
 protected:
  TempEnv env;
};
