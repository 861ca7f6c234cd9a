// The built programs themselves: SorvaneSetup installs from a folder holding them, the installed
// Sorvane starts from there and gets past its installation-folder check, and the removal takes
// everything away again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>
#include <cerrno>

#include "buildsettings.h"
#include "setupfixture.h"

namespace {

// The processes running the program file at path.
QList<pid_t> ProcessesOf(const QString& path) {
  QList<pid_t> found;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t id = pid.toInt(&number);
    if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == path) found << id;
  }
  return found;
}

template <typename Condition>
bool WaitFor(Condition done) {
  for (int i = 0; i < 1500; ++i) {
    if (done()) return true;
    QThread::msleep(20);
  }
  return done();
}

void KillAll(const QString& path) {
  for (pid_t pid : ProcessesOf(path)) kill(pid, SIGKILL);
  WaitFor([&] { return ProcessesOf(path).isEmpty(); });
}

}  // namespace

TEST_F(SetupTest, TheBuiltSetupInstallsSorvaneWhichStartsFromThereAndTheRemovalLeavesNothing) {
  // The folder an update package unpacks: the built programs, the licence and the catalogues.
  QDir(env.Work()).removeRecursively();
  QDir().mkpath(env.Work() + "/languages");
  const QString bin = QStringLiteral(SORVANE_BIN_DIR);
  for (const char* f : {"Sorvane", "SorvaneSetup", "License.txt"})
    ASSERT_TRUE(QFile::copy(bin + "/" + f, env.Work() + "/" + f));
  for (const QString& po : QDir(bin + "/languages").entryList({"*.po"}))
    ASSERT_TRUE(QFile::copy(bin + "/languages/" + po, env.Work() + "/languages/" + po));
  QDir().mkpath(env.Home() + "/Desktop");
  const QStringList before = Tree();

  // An update into the registered folder runs by itself and ends by starting the installed Sorvane.
  const QString folder = env.Path("prefix/Sorvane");
  QDir().mkpath(env.Path("prefix"));
  {
    platform::Registry reg;
    reg.OpenKey(SettingsRegistryKey.toStdString(), true);
    reg.WriteString("Install Path", folder.toStdString());
  }
  QProcess setup;
  setup.setWorkingDirectory(env.Home());  // as pkexec starts it: elsewhere than its own folder
  setup.start(env.Work() + "/SorvaneSetup", {"/update"});
  ASSERT_TRUE(setup.waitForFinished(60000)) << "SorvaneSetup did not end";
  EXPECT_EQ(setup.exitCode(), 0);
  EXPECT_TRUE(WaitFor([&] { return !ProcessesOf(folder + "/Sorvane").isEmpty(); }))
      << "Sorvane was not started";
  KillAll(folder + "/Sorvane");  // it waits at its development-version warning
  EXPECT_EQ(platform::GetFileVersionString((folder + "/Sorvane").toStdString()), SORVANE_VERSION);

  // Started by its menu entry's command, Sorvane reads its game list: it got past the check that
  // it runs from the registered folder. The list is a fifo, so the read is seen as it happens.
  {
    platform::Registry reg;
    reg.OpenKey(SettingsRegistryKey.toStdString(), false);
    reg.WriteBool("Misc - DevVerWarning", false);
    reg.WriteBool("Update - AutoEnabled", false);
    reg.WriteString("Cloud Folder", env.Path("cloud").toStdString());
  }
  QDir().mkpath(env.Path("cloud"));
  QDir().mkpath(env.ConfigHome() + "/Sorvane");
  const QString list = env.ConfigHome() + "/Sorvane/SorvaneList.ini";
  ASSERT_EQ(mkfifo(list.toLocal8Bit(), 0600), 0);
  const QString entry = QString::fromUtf8(TempEnv::ReadFile(Menu() + "/Sorvane.desktop"));
  const QString exec = entry.section("\nExec=", 1).section('\n', 0, 0);
  ASSERT_EQ(exec, folder + "/Sorvane");
  QProcess sorvane;
  sorvane.start(exec, {});
  const bool readList = WaitFor([&] {
    const int fd = open(list.toLocal8Bit(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    return fd >= 0;
  });
  EXPECT_TRUE(readList) << "Sorvane stopped before reading its game list";
  EXPECT_FALSE(ProcessesOf(exec).isEmpty()) << "Sorvane ended";
  sorvane.kill();
  sorvane.waitForFinished();

  // The removal with the data box: nothing of Sorvane is left.
  Open({"/uninstall"});
  ui()->ButtonWelcomeNext1->click();
  ui()->CheckBoxDeleteDataFiles->setChecked(true);
  ui()->ButtonUninstall->click();
  ASSERT_EQ(Page(), ui()->TabSheetUninstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
  QDir(env.Path("cloud")).removeRecursively();
  QDir(env.Path("tmp")).removeRecursively();  // Qt's runtime folder of the processes started
  QDir().mkpath(env.Path("tmp"));
  QStringList after = Tree();
  after.removeAll("/prefix");
  EXPECT_EQ(after, before);
}
