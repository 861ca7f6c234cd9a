// The Debian package's removal script, run as dpkg runs it (with DPKG_ROOT pointing at the
// test's own root): the running copies of /opt/Sorvane/Sorvane are asked to end, nothing else is.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <memory>
#include <vector>

#include "support/tempenv.h"

namespace {

class PackageRemovalTest : public TempEnvTest {
 protected:
  void SetUp() override {
    const QString sleeper = QStandardPaths::findExecutable("sleep");
    ASSERT_FALSE(sleeper.isEmpty());
    // A program that runs until it is signalled, under the name the package installs.
    QDir().mkpath(env.Path("root/opt/Sorvane"));
    ASSERT_TRUE(QFile::copy(sleeper, program));
    QDir().mkpath(env.Path("elsewhere"));
    ASSERT_TRUE(QFile::copy(sleeper, env.Path("elsewhere/Sorvane")));
  }
  // Starts command and waits until it runs its program file.
  std::unique_ptr<QProcess> Run(const QString& command, const QStringList& args, const QString& file) {
    auto p = std::make_unique<QProcess>();
    p->start(command, args);
    EXPECT_TRUE(p->waitForStarted());
    const QString exe = QStringLiteral("/proc/%1/exe").arg(p->processId());
    for (int i = 0; i < 300 && QFileInfo(exe).symLinkTarget() != file; ++i) QThread::msleep(10);
    EXPECT_EQ(QFileInfo(exe).symLinkTarget(), file);
    return p;
  }
  int Script(const QStringList& args, QString* said = nullptr) {
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DPKG_ROOT", env.Path("root"));
    script.setProcessEnvironment(environment);
    script.start("/bin/sh", QStringList{SORVANE_SOURCE_DIR "/packaging/linux/prerm"} + args);
    EXPECT_TRUE(script.waitForFinished(60000));
    if (said) *said = QString::fromUtf8(script.readAllStandardError());
    return script.exitCode();
  }
  static bool Ends(QProcess& p) { return p.state() == QProcess::NotRunning || p.waitForFinished(5000); }

  QString program = env.Path("root/opt/Sorvane/Sorvane");
};

}  // namespace

TEST_F(PackageRemovalTest, TheRunningCopiesAreAskedToEndAndNothingElseIs) {
  auto first = Run(program, {"300"}, program);
  auto second = Run(program, {"300"}, program);
  auto other = Run(env.Path("elsewhere/Sorvane"), {"300"}, env.Path("elsewhere/Sorvane"));
  // An upgrade leaves them running.
  EXPECT_EQ(Script({"upgrade", "1.0"}), 0);
  QThread::msleep(200);
  for (QProcess* p : {first.get(), second.get()}) EXPECT_EQ(p->state(), QProcess::Running);

  EXPECT_EQ(Script({"remove"}), 0);
  for (QProcess* p : {first.get(), second.get()}) {
    EXPECT_TRUE(Ends(*p));
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);  // ended by the signal
  }
  EXPECT_EQ(other->state(), QProcess::Running);
  other->kill();
  other->waitForFinished();
}

TEST_F(PackageRemovalTest, ACopyOfADeletedProgramEndsTooAndOneThatStaysDoesNotStopTheRemoval) {
  auto orphan = Run(program, {"300"}, program);
  ASSERT_TRUE(QFile::remove(program));  // as an earlier upgrade left it
  ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable("sleep"), program));
  auto stubborn = Run("/bin/sh", {"-c", "trap '' TERM; exec \"$0\" 300", program}, program);
  QString said;
  EXPECT_EQ(Script({"remove"}, &said), 0);
  EXPECT_TRUE(Ends(*orphan));
  EXPECT_EQ(stubborn->state(), QProcess::Running);
  EXPECT_TRUE(said.contains(QString::number(stubborn->processId()))) << said.toStdString();
  stubborn->kill();
  stubborn->waitForFinished();
}
