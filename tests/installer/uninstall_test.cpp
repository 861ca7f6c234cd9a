// Removal: the steps, what goes with and without the data box, and what always stays.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "installer/setupseams.h"
#include "installer/setupstrings.h"
#include "setupfixture.h"

class RemovalTest : public SetupTest {
 protected:
  // An installation with every option, used for a while: settings, a game list, and a cloud
  // folder with backups inside the data folder, where a careless removal would reach it.
  void SetUp() override {
    SetupTest::SetUp();
    if (IsSkipped()) return;
    before = Tree();
    QDir().mkpath(env.Home() + "/Desktop");
    InstallCustomWithAllOptions();
    ASSERT_EQ(Page(), ui()->TabSheetInstalled);

    platform::Registry user;
    user.OpenKey(SettingsRegistryKey.toStdString(), true);
    user.WriteString("Cloud Folder", cloud.toStdString());
    TempEnv::WriteFile(env.ConfigHome() + "/Sorvane/SorvaneList.ini", "[Game]\n");
    TempEnv::WriteFile(cloud + "/SVA-game.exe(2501011200).zip", "backup");
    // Safety copies taken before restores: whole save folders, on this computer only.
    TempEnv::WriteFile(Snapshots() + "/game%2Eexe/20250101-120000-000.zip", "copy");
    installed = Tree();
    Shutdown::ResetForTests();
  }

  void Remove(bool data) {
    Open({"/uninstall"});
    RecordSteps();
    EXPECT_EQ(window->InstallPath, Opt());
    ui()->ButtonWelcomeNext1->click();
    ASSERT_EQ(Page(), ui()->TabSheetUninstall);
    EXPECT_FALSE(ui()->CheckBoxDeleteDataFiles->isChecked());
    ui()->CheckBoxDeleteDataFiles->setChecked(data);
    ui()->ButtonUninstall->click();
  }

  QString Snapshots() const { return env.Home() + "/.local/state/Sorvane/snapshots"; }
  QString cloud = env.ConfigHome() + "/Sorvane/cloud";
  QStringList before, installed;
};

TEST_F(RemovalTest, WithTheDataBoxNothingOfSorvaneIsLeftButTheBackups) {
  Remove(true);
  EXPECT_EQ(Bar(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(Steps().mid(3, 3),
            QStringList({"3:Entradas del menú de aplicaciones 1", "4:Entradas del menú de aplicaciones 2",
                         "5:Entradas del menú de aplicaciones 3"}));
  EXPECT_EQ(Steps().at(8), "8:Datos del programa 1");
  EXPECT_EQ(Page(), ui()->TabSheetUninstalled);

  QStringList expected = before;
  const QString root = env.Root();
  for (const char* p : {
           "/home/Desktop",
           "/home/.config/Sorvane",
           "/home/.config/Sorvane/cloud",
           "/home/.config/Sorvane/cloud/SVA-game.exe(2501011200).zip",
           "/home/.config/autostart",
           "/home/.local",
           "/home/.local/state",
       })
    if (!expected.contains(p)) expected << p;
  expected.sort();
  EXPECT_EQ(Tree(), expected) << "left behind or removed: " << Tree().join(' ').toStdString();
  EXPECT_EQ(TempEnv::ReadFile(cloud + "/SVA-game.exe(2501011200).zip"), "backup");

  // Finish starts nothing and ends the program.
  ui()->ButtonFinish1->click();
  EXPECT_TRUE(Shutdown::Pending());
  EXPECT_FALSE(QFileInfo::exists(env.Home() + "/sorvane-started"));

  // A second removal finds nothing installed.
  Shutdown::ResetForTests();
  Open({"/uninstall"});
  EXPECT_EQ(ui()->LabeledEditErrorMessage->text(), rsNotInstalled());
}

TEST_F(RemovalTest, WithoutTheDataBoxTheSettingsAndGameListStay) {
  {
    // As earlier installations left it: the removal takes it away with the registration.
    platform::Registry user;
    user.OpenKey(SettingsRegistryKey.toStdString(), false);
    user.WriteBool("Misc - DevVerWarning", true);
  }
  Remove(false);
  EXPECT_EQ(Bar(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 11, 12}));
  EXPECT_EQ(Page(), ui()->TabSheetUninstalled);
  EXPECT_FALSE(QFileInfo::exists(Opt()));
  EXPECT_FALSE(QFileInfo::exists(Menu()));
  EXPECT_FALSE(QFileInfo::exists(env.Home() + "/Desktop/Sorvane.desktop"));
  EXPECT_FALSE(QFileInfo::exists(env.ConfigHome() + "/autostart/Sorvane.desktop"));
  EXPECT_FALSE(UninstallEntryExists());
  // The registration is gone; the user's settings and game list are not.
  EXPECT_EQ(ReadUserString("Install Path"), QString());
  EXPECT_EQ(ReadUserString("Cloud Folder"), cloud);
  platform::Registry user;
  ASSERT_TRUE(user.OpenKeyReadOnly(SettingsRegistryKey.toStdString()));
  EXPECT_FALSE(user.ValueExists("Misc - DevVerWarning"));
  EXPECT_TRUE(QFileInfo::exists(env.ConfigHome() + "/Sorvane/SorvaneList.ini"));
  EXPECT_TRUE(QFileInfo::exists(cloud + "/SVA-game.exe(2501011200).zip"));
  EXPECT_TRUE(QFileInfo::exists(Snapshots() + "/game%2Eexe/20250101-120000-000.zip"));
}

// A running Sorvane would go on from its deleted file and write its settings back: the removal
// with the data asks it to end first, and says so when it does not.
TEST_F(RemovalTest, WithTheDataBoxARunningSorvaneIsAskedToEndFirst) {
  const QString sleeper = QStandardPaths::findExecutable("sleep");
  ASSERT_FALSE(sleeper.isEmpty());
  QFile::remove(Opt() + "/Sorvane");
  ASSERT_TRUE(QFile::copy(sleeper, Opt() + "/Sorvane"));
  SetupSeams::QuitWait = std::chrono::seconds(30);
  QProcess running;
  running.start(Opt() + "/Sorvane", {"300"});
  ASSERT_TRUE(running.waitForStarted());
  Remove(true);
  EXPECT_EQ(Page(), ui()->TabSheetUninstalled);
  EXPECT_TRUE(running.state() == QProcess::NotRunning || running.waitForFinished(10000));
  EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);  // ended by the signal

  // One that does not end: nothing of the data is touched, and the page says why.
  window.reset();
  Shutdown::ResetForTests();
  InstallCustomWithAllOptions();
  window.reset();
  Shutdown::ResetForTests();
  QFile::remove(Opt() + "/Sorvane");
  ASSERT_TRUE(QFile::copy(sleeper, Opt() + "/Sorvane"));
  TempEnv::WriteFile(env.ConfigHome() + "/Sorvane/SorvaneList.ini", "[Game]\n");
  TempEnv::WriteFile(Snapshots() + "/game%2Eexe/20250101-120000-000.zip", "copy");
  SetupSeams::QuitWait = std::chrono::milliseconds(300);
  QProcess stubborn;
  stubborn.start("/bin/sh", {"-c", "trap '' TERM; exec \"$0\" 300", Opt() + "/Sorvane"});
  ASSERT_TRUE(stubborn.waitForStarted());
  for (int i = 0; i < 200 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(stubborn.processId())).symLinkTarget() != Opt() + "/Sorvane"; ++i)
    QThread::msleep(10);
  Remove(true);
  SetupSeams::QuitWait = std::chrono::seconds(10);
  EXPECT_EQ(Page(), ui()->TabSheetError);
  EXPECT_EQ(ui()->LabeledEditErrorStep->text(), rsDataFiles() + " 1");
  EXPECT_EQ(ui()->LabeledEditErrorMessage->text(), rsSorvaneStillRunning());
  EXPECT_TRUE(QFileInfo::exists(env.ConfigHome() + "/Sorvane/SorvaneList.ini"));
  EXPECT_TRUE(QFileInfo::exists(Snapshots() + "/game%2Eexe/20250101-120000-000.zip"));
  stubborn.kill();
  stubborn.waitForFinished();
}

// Without the data box too: a Sorvane left running would go on backing up from a deleted program.
TEST_F(RemovalTest, WithoutTheDataBoxARunningSorvaneIsAskedToEndAsWell) {
  const QString sleeper = QStandardPaths::findExecutable("sleep");
  ASSERT_FALSE(sleeper.isEmpty());
  QFile::remove(Opt() + "/Sorvane");
  ASSERT_TRUE(QFile::copy(sleeper, Opt() + "/Sorvane"));
  QProcess running;
  running.start(Opt() + "/Sorvane", {"300"});
  ASSERT_TRUE(running.waitForStarted());
  for (int i = 0;
       i < 200 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(running.processId())).symLinkTarget() !=
                      Opt() + "/Sorvane";
       ++i)
    QThread::msleep(10);
  Remove(false);
  EXPECT_EQ(Page(), ui()->TabSheetUninstalled);
  EXPECT_TRUE(running.state() == QProcess::NotRunning || running.waitForFinished(10000));
  EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);  // ended by the signal
}

TEST_F(RemovalTest, ExitOnTheRemovalPageTouchesNothing) {
  Open({"/uninstall"});
  ui()->ButtonWelcomeNext1->click();
  ui()->ButtonUninstallExit->click();
  EXPECT_TRUE(Shutdown::Pending());
  EXPECT_EQ(Tree(), installed);
}

TEST_F(RemovalTest, AFailedStepShowsTheRemovalErrorAndASecondRunFinishes) {
  // A folder where the licence file was cannot be removed as a file.
  QFile::remove(Opt() + "/License.txt");
  QDir().mkpath(Opt() + "/License.txt/x");
  Remove(true);
  EXPECT_EQ(Bar(), QList<int>({0, 1}));
  EXPECT_EQ(Page(), ui()->TabSheetError);
  EXPECT_EQ(ui()->LabelError->text(), rsUninstallError());
  EXPECT_EQ(ui()->LabeledEditErrorStep->text(), rsLicenseFile());
  EXPECT_EQ(ui()->LabeledEditErrorMessage->text(),
            "No se ha podido borrar el archivo \"" + Opt() + "/License.txt\": es una carpeta con archivos dentro.");
  EXPECT_FALSE(QFileInfo::exists(Opt() + "/Sorvane"));
  EXPECT_TRUE(UninstallEntryExists());

  QDir(Opt() + "/License.txt").removeRecursively();
  Shutdown::ResetForTests();
  Remove(true);
  EXPECT_EQ(Page(), ui()->TabSheetUninstalled);
  EXPECT_FALSE(QFileInfo::exists(Opt()));
}

TEST_F(RemovalTest, FilesThatAreNotSorvanesStayWithTheirFolders) {
  TempEnv::WriteFile(Opt() + "/languages/notes.txt", "mine");
  TempEnv::WriteFile(Opt() + "/mine.txt", "mine");
  TempEnv::WriteFile(Menu() + "/Other.desktop", "[Desktop Entry]\n");
  Remove(true);
  EXPECT_EQ(Page(), ui()->TabSheetUninstalled);
  EXPECT_EQ(QDir(Opt()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({"languages", "mine.txt"}));
  EXPECT_EQ(QDir(Opt() + "/languages").entryList(QDir::Files), QStringList{"notes.txt"});
  EXPECT_EQ(QDir(Menu()).entryList(QDir::Files), QStringList{"Other.desktop"});
}

// Older versions kept the installation's record under a Windows-style uninstall key: the removal
// of such an installation takes it away too, and leaves no machine-wide store behind.
TEST_F(RemovalTest, TheRecordAnOlderVersionKeptGoesToo) {
  const std::string legacy = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sorvane";
  {
    platform::Registry machine(platform::RegRoot::LocalMachine);
    ASSERT_TRUE(machine.OpenKey(legacy, true));
    machine.WriteString("UninstallString", "\"" + Opt().toStdString() + "/SorvaneSetup\" /uninstall");
  }
  Remove(false);
  EXPECT_EQ(Page(), ui()->TabSheetUninstalled);
  platform::Registry machine(platform::RegRoot::LocalMachine);
  EXPECT_FALSE(machine.KeyExists(legacy));
  EXPECT_FALSE(UninstallEntryExists());
  EXPECT_FALSE(QFileInfo::exists(env.ConfigDir() + "/registry/HKEY_LOCAL_MACHINE.reg"));
}
