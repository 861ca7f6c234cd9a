/*
 * Runs the built sorvane binary to its end, waiting up to a minute, and returns its exit code with
 * both output streams decoded as UTF-8.
 */
#include "cli/clirun.h"

#include <gtest/gtest.h>

#include <QProcess>

Ran RunSorvane(const QStringList& args) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  // LC_ALL and LANGUAGE would outrank LANG.
  e.insert("LANG", "C");
  e.remove("LANGUAGE");
  e.remove("LC_ALL");
  e.remove("DISPLAY");
  e.remove("WAYLAND_DISPLAY");
  p.setProcessEnvironment(e);
  p.start(QStringLiteral(SORVANE_BIN_DIR "/sorvane"), args);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000)) << args.join(u' ').toStdString();
  // -1 stands for a crash or a kill.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}
