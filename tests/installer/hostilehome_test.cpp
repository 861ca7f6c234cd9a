// SorvaneSetup run as root for a user (pkexec, sudo) whose home is set up against it: whatever
// the home holds, nothing outside the user's own files changes owner, mode or content.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QMessageBox>
#include <functional>

#include "buildsettings.h"
#include "installer/setupseams.h"
#include "installer/setupstrings.h"
#include "platform/asuser.h"
#include "setupfixture.h"

namespace {

constexpr unsigned kUser = 65534;

QByteArray S(const QString& s) { return s.toLocal8Bit(); }

class HostileHomeTest : public SetupTest, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "SorvaneSetup working for another user needs root";
    SetupTest::SetUp();
    // The user reaches its home through the test's folder, as through /home.
    ASSERT_EQ(chmod(S(env.Root()), 0755), 0);
    ASSERT_EQ(chown(S(env.Home()), kUser, kUser), 0);
    ASSERT_EQ(chown(S(env.ConfigHome()), kUser, kUser), 0);
    QDir().mkpath(Victim());
    TempEnv::WriteFile(Victim() + "/passwd", "root:x:0:0\n");
    env.SetEnv(GetParam(), QString::number(kUser));
    if (QByteArray(GetParam()) == "PKEXEC_UID") env.UnsetEnv("SUDO_UID");
  }

  // Root's files that a careless installer would reach through the user's home.
  QString Victim() const { return env.Path("sys/etc"); }

  // Owner, group, mode and content (or link target) of everything below the test's folder but
  // the user's home and the sources, minus what an installation legitimately writes.
  QMap<QString, QString> Listing(bool withInstallation) const {
    QMap<QString, QString> out;
    QDirIterator it(env.Root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString p = path.mid(env.Root().size());
      if (p.startsWith("/home") || p.startsWith("/work")) continue;
      if (withInstallation && (p.startsWith("/sys/opt/Sorvane") || p.startsWith("/sys/usr/share/applications/Sorvane") ||
                               p.startsWith("/sys/usr/share/polkit-1/actions/") || p.startsWith("/etc-xdg/registry")))
        continue;
      struct stat st {};
      if (lstat(S(path), &st) != 0) continue;
      QString what = QStringLiteral("%1:%2:%3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode, 0, 8);
      if (S_ISREG(st.st_mode))
        what += ":" + QCryptographicHash::hash(TempEnv::ReadFile(path), QCryptographicHash::Sha256).toHex();
      if (S_ISLNK(st.st_mode)) what += ":" + QFileInfo(path).symLinkTarget();
      out[p] = what;
    }
    return out;
  }

  // As the user would: made by the user, owned by the user.
  void UserFolder(const QString& path) {
    QDir().mkpath(path);
    ASSERT_EQ(chown(S(path), kUser, kUser), 0);
  }
  void UserLink(const QString& target, const QString& link) {
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_EQ(lchown(S(link), kUser, kUser), 0);
  }
  void UserFile(const QString& path, const QByteArray& data) {
    TempEnv::WriteFile(path, data);
    ASSERT_EQ(chown(S(path), kUser, kUser), 0);
  }

  void RunInstall() {
    InstallCustomWithAllOptions();
  }
  void RunUpdate() {
    Open({"/update"});
    for (int i = 0; i < 200 && !Shutdown::Pending() && Page() != ui()->TabSheetError; ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
};

}  // namespace

TEST_P(HostileHomeTest, AnInstallPathInTheUsersSettingsDecidesNothing) {
  UserFolder(env.Home() + "/evil");
  platform::UserAccount user;
  user.Uid = user.Gid = kUser;
  user.Home = env.Home().toStdString();
  const std::string evil = (env.Home() + "/evil").toStdString();
  ASSERT_EQ(platform::DoAsUser(user, [&]() -> std::string {  // the user's own store and values
              platform::Registry reg;
              reg.OpenKey(SettingsRegistryKey.toStdString(), true);
              reg.WriteString("Install Path", evil);
              return {};
            }),
            "");
  const auto before = Listing(true);
  RunUpdate();
  EXPECT_TRUE(Shutdown::Pending()) << ui()->LabeledEditErrorMessage->text().toStdString();
  EXPECT_EQ(window->InstallPath, Opt());
  EXPECT_TRUE(QDir(env.Home() + "/evil").isEmpty());
  EXPECT_EQ(RegisteredInstallation(), Opt());
  EXPECT_EQ(ReadUserString("Install Path"), Opt());  // what Sorvane compares its folder with
  EXPECT_EQ(Listing(true), before);
}

TEST_P(HostileHomeTest, ARegisteredFolderThatTheUserCanChangeIsRefusedAndNothingChanges) {
  // A folder of the user's, or a root folder below one: the user could replace SorvaneSetup
  // there and wait for the next administrator's removal.
  for (const QString& folder : {env.Home() + "/evil", env.Home() + "/evil/Sorvane"}) {
    SCOPED_TRACE(folder.toStdString());
    UserFolder(env.Home() + "/evil");
    QDir().mkpath(folder);
    RegisterInstallation(folder);
    const auto before = Listing(false);
    for (const char* mode : {"/update", "/uninstall"}) {
      Shutdown::ResetForTests();
      Open({mode});
      for (int i = 0; i < 30; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      EXPECT_EQ(Page(), ui()->TabSheetError) << mode;
      EXPECT_EQ(ui()->LabeledEditErrorMessage->text(), rsUnsafeInstallFolder(env.Home())) << mode;
      EXPECT_EQ(ui()->LabeledEditErrorStep->text(), rsStartChecks());
    }
    EXPECT_EQ(Listing(false), before);
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  }
}

TEST_P(HostileHomeTest, ATypedFolderThatTheUserCanChangeIsRefusedOnItsPage) {
  UserFolder(env.Home() + "/evil");
  const auto before = Listing(false);
  Open();
  EXPECT_TRUE(ui()->Button1->isHidden()) << "root's file dialog is offered";
  ui()->CheckBoxCustomInstall->setChecked(true);
  ui()->ButtonWelcomeNext1->click();
  ui()->ButtonWelcomeNext->click();
  ui()->ButtonLicenseAgree->click();
  for (const QString& typed : {env.Home() + "/evil/Sorvane", QStringLiteral("relative/Sorvane")}) {
    SCOPED_TRACE(typed.toStdString());
    ui()->LabeledEditInstallPath->setText(typed);
    QString told;
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        told = box->text();
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().first()->click();
      }
    });
    ui()->ButtonInstallPathNext->click();
    EXPECT_EQ(Page(), ui()->TabSheetInstallPath);
    EXPECT_EQ(told, typed.startsWith('/') ? rsUnsafeInstallFolder(env.Home())
                                          : rsInstallFolderNotAbsolute(typed));
  }
  EXPECT_EQ(Listing(false), before);
  EXPECT_FALSE(QFileInfo::exists(env.Home() + "/evil/Sorvane"));
}

// A root folder already holds what root's programs read (/etc/sudoers.d, /etc/apt/apt.conf.d):
// typed on the path page by the user who asked, it is refused there with the reason, and only a
// new folder, an empty one or the registered installation goes on.
TEST_P(HostileHomeTest, ARootFolderHoldingSomethingElseIsRefusedOnItsPage) {
  const QString kept = env.Path("sys/etc/apt/preferences.d");  // empty, but apt reads what lands there
  QDir().mkpath(kept);
  TempEnv::WriteFile(env.Path("sys/var/lib/dpkg/info/apt.list"), "/etc/apt\n/etc/apt/preferences.d\n");
  QDir().mkpath(env.Path("sys/opt/Empty"));
  const QString registered = env.Path("sys/opt/Registered");
  TempEnv::WriteFile(registered + "/Sorvane", "installed");
  RegisterInstallation(registered);
  const auto before = Listing(false);
  Open();
  ui()->CheckBoxCustomInstall->setChecked(true);
  ui()->ButtonWelcomeNext1->click();
  ui()->ButtonWelcomeNext->click();
  ui()->ButtonLicenseAgree->click();
  const struct {
    QString typed;
    QString told;  // empty: accepted
  } rows[] = {
      {Victim(), rsInstallFolderNotEmpty(Victim())},
      {Victim() + "/", rsInstallFolderNotEmpty(Victim())},
      {kept, rsInstallFolderOfPackage(kept, "apt")},
      {env.Path("sys/opt/New/Sorvane"), QString()},
      {env.Path("sys/opt/Empty"), QString()},
      {registered, QString()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed.toStdString());
    ui()->LabeledEditInstallPath->setText(row.typed);
    QString told;
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        told = box->text();
        box->buttons().first()->click();
      }
    });
    ui()->ButtonInstallPathNext->click();
    EXPECT_EQ(told, row.told);
    EXPECT_EQ(Page(), row.told.isEmpty() ? ui()->TabSheetOptions : ui()->TabSheetInstallPath);
    if (Page() == ui()->TabSheetOptions) ui()->ButtonOptionsBack->click();
  }
  // The installation itself checks the folder again: one that filled up meanwhile is refused.
  ui()->LabeledEditInstallPath->setText(env.Path("sys/opt/Empty"));
  ui()->ButtonInstallPathNext->click();
  TempEnv::WriteFile(env.Path("sys/opt/Empty/sudoers"), "ALL ALL=(ALL) NOPASSWD: ALL\n");
  const auto filled = Listing(false);
  ui()->ButtonOptionsNext->click();
  EXPECT_EQ(Page(), ui()->TabSheetError);
  EXPECT_EQ(ui()->LabeledEditErrorMessage->text(), rsInstallFolderNotEmpty(env.Path("sys/opt/Empty")));
  EXPECT_EQ(Listing(false), filled);
  QFile::remove(env.Path("sys/opt/Empty/sudoers"));
  EXPECT_EQ(Listing(false), before);
}

TEST_P(HostileHomeTest, LinksInTheUsersHomeLeadRootNowhere) {
  struct Row {
    const char* name;
    std::function<void()> plant;
    std::function<void()> check;  // what the user's own files show afterwards
  };
  const Row rows[] = {
      {"a link in the middle of the desktop folder",
       [&] {
         UserLink(env.Path("sys"), env.Home() + "/link");
         UserFile(env.ConfigHome() + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/link/etc\"\n");
       },
       [&] { EXPECT_FALSE(QFileInfo::exists(Victim() + "/Sorvane.desktop")); }},
      {"a linked lock file of the key store",
       [&] {
         QDir(env.ConfigHome() + "/registry").removeRecursively();
         UserFolder(env.ConfigHome() + "/registry");
         UserLink(Victim() + "/nologin", env.ConfigHome() + "/registry/HKEY_CURRENT_USER.reg.lock");
       },
       [&] { EXPECT_FALSE(QFileInfo::exists(Victim() + "/nologin")); }},
      {"a linked settings folder",
       [&] {
         QDir(env.ConfigHome()).removeRecursively();
         QDir().mkpath(Victim() + "/xdg");
         UserLink(Victim() + "/xdg", env.ConfigHome());
       },
       [&] { EXPECT_FALSE(QFileInfo::exists(Victim() + "/xdg/registry")); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    window.reset();
    Shutdown::ResetForTests();
    QDir(Opt()).removeRecursively();
    QDir(Menu()).removeRecursively();
    row.plant();
    const auto before = Listing(true);
    RunInstall();
    // The installation itself goes through; only the user's own part may fail to land.
    EXPECT_EQ(Page(), ui()->TabSheetInstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(Opt() + "/Sorvane"));
    row.check();
    EXPECT_EQ(Listing(true), before);
  }
}

TEST_P(HostileHomeTest, WhatIsWrittenForTheUserBelongsToTheUserAndRootChangesNoOwner) {
  UserFolder(env.Home() + "/Desktop");
  const auto before = Listing(true);
  RunInstall();
  ASSERT_EQ(Page(), ui()->TabSheetInstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
  auto owner = [](const QString& p) {
    struct stat st {};
    return lstat(S(p), &st) == 0 ? st.st_uid : 4242u;
  };
  const QString store = env.ConfigHome() + "/registry/HKEY_CURRENT_USER.reg";
  for (const QString& p : {store, store + ".lock", env.ConfigHome() + "/registry",
                           env.Home() + "/Desktop/Sorvane.desktop", env.ConfigHome() + "/autostart",
                           env.ConfigHome() + "/autostart/Sorvane.desktop"})
    EXPECT_EQ(owner(p), kUser) << p.toStdString();
  EXPECT_EQ(ReadUserString("Install Path"), Opt());
  EXPECT_EQ(owner(Opt() + "/Sorvane"), 0u);
  EXPECT_EQ(Listing(true), before);
}

TEST_P(HostileHomeTest, TheSupportLinkOpensAsTheUser) {
  const QString opener = env.Path("opener.sh");
  TempEnv::WriteFile(opener, "#!/bin/sh\nid -u > \"$HOME/opened-by\"\necho \"$1\" >> \"$HOME/opened-by\"\n");
  QFile(opener).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  const std::string saved = SetupSeams::UrlOpener;
  SetupSeams::UrlOpener = opener.toStdString();
  Open();
  window->LabelURLClick();
  SetupSeams::UrlOpener = saved;
  const QString mark = env.Home() + "/opened-by";
  for (int i = 0; i < 500 && !QFileInfo::exists(mark); ++i) QThread::msleep(10);
  QThread::msleep(50);
  EXPECT_EQ(QString::fromUtf8(TempEnv::ReadFile(mark)), QString::number(kUser) + "\n" + SupportAddress() + "\n");
}

INSTANTIATE_TEST_SUITE_P(AskedThrough, HostileHomeTest, testing::Values("SUDO_UID", "PKEXEC_UID"));

// Qt's own options never reach the installer: "-platform" naming no platform would end it at once.
TEST_F(SetupTest, QtOptionsOnTheCommandLineAreDroppedBeforeQtSeesThem) {
  if (geteuid() != 0) GTEST_SKIP() << "SorvaneSetup starts its steps only as root";
  QDir(env.Work()).removeRecursively();
  QDir().mkpath(env.Work() + "/languages");
  const QString bin = QStringLiteral(SORVANE_BIN_DIR);
  for (const char* f : {"Sorvane", "SorvaneSetup", "License.txt", "sorvane", "sorvane-question", "sorvane.1",
                        "sorvane.bash-completion"})
    ASSERT_TRUE(QFile::copy(bin + "/" + f, env.Work() + "/" + f));
  const QString folder = env.Path("prefix/Sorvane");
  QDir().mkpath(env.Path("prefix"));
  RegisterInstallation(folder);
  QProcess setup;
  setup.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("QT_PLUGIN_PATH", env.Path("planted"));
  setup.setProcessEnvironment(e);
  setup.start(env.Work() + "/SorvaneSetup",
              {"-platform", "nosuchplatform", "-platformpluginpath", env.Path("planted"), "/update"});
  ASSERT_TRUE(setup.waitForFinished(60000)) << "SorvaneSetup did not end";
  EXPECT_EQ(setup.exitStatus(), QProcess::NormalExit) << setup.readAll().toStdString();
  EXPECT_EQ(setup.exitCode(), 0) << setup.readAll().toStdString();
  EXPECT_TRUE(QFileInfo::exists(folder + "/SorvaneSetup"));
  // The Sorvane it started waits at its development-version warning.
  for (int round = 0; round < 100; ++round) {
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == folder + "/Sorvane") kill(pid.toInt(), SIGKILL);
    QThread::msleep(20);
  }
}
