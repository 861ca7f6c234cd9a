#include "engine/updates.h"

#include <gtest/gtest.h>

#include "common/constants.h"
#include "common/versiontools.h"
#include "engine/configstore.h"
#include "engine/updatesfixture.h"
#include "platform/registry.h"

TEST_F(UpdatesTest, TheProgramCheckComparesTheVersionOnOfferWithTheInstalledOne) {
  ASSERT_EQ(GetVersion(), "0.11.3.0");
  const struct {
    int status;
    const char* body;
    qint32 result;
  } cases[] = {
      {200, "SERVER_VERSION=0.12.0.0\r\n", 1},
      {200, "SERVER_VERSION=0.11.3.0", 0},
      {200, "SERVER_VERSION=0.11.2.9\r", -1},
      {200, "SERVER_VERSION = 0.12.0.0", -999},
      {200, "server_version=0.12.0.0", -999},
      {200, "SERVER_VERSION=0.10.0.0\nSERVER_VERSION=0.12.0.0", 1},
      {200, "SERVER_VERSION=", -999},
      {200, "SERVER_VERSION=0.12", -999},
      {200, "SERVER_VERSION=zero.twelve.0.0", -999},
      {200, "ANTI_HAMMERING=0\nSERVER_VERSION=0.12.0.0", 1},
      {200, "ANTI_HAMMERING=-5\nSERVER_VERSION=0.12.0.0", 1},
      {200, "ANTI_HAMMERING=lots\nSERVER_VERSION=0.12.0.0", -999},
      {200, "", -999},
      {500, "<html><body><h1>Internal Server Error</h1></body></html>", -999},
      {404, "SERVER_VERSION=0.12.0.0", 1},  // the body of an error page is read like any other
      {302, "", -999},
  };
  for (const auto& c : cases) {
    Serve("/sorvane/update.cfg", c.status, c.body);
    EXPECT_EQ(Updates().CheckUpdate(), c.result) << c.body;
  }
  EXPECT_TRUE(State.Config.UpdateEnabled && State.Config.AutoUpdateEnabled && State.Config.AutoUpdate);
}

TEST_F(UpdatesTest, ADescriptorThatFailsOrCannotBeReadLeavesNothingBehind) {
  State.UpdateData.DownloadURL = "left over";
  State.Config.UpdateURL = QString::fromStdString(RefusedUrl("/update.cfg"));
  EXPECT_EQ(Updates().CheckUpdate(), -999);
  EXPECT_EQ(State.UpdateData.DownloadURL, "");

  HttpRoute slow;
  slow.Delay = 4;
  slow.Body = "SERVER_VERSION=0.12.0.0";
  server.Route("/sorvane/update.cfg", slow);
  State.Config.UpdateURL = Url("/sorvane/update.cfg");
  EXPECT_EQ(Updates().CheckUpdate(), -999);

  // A version that is not a number makes the whole descriptor unusable.
  Serve("/sorvane/update.cfg", 200,
        "SERVER_VERSION=0.x.0.0\nDOWNLOAD_URL=http://h/SorvaneSetup\nFILE_NAME=a");
  EXPECT_EQ(Updates().CheckUpdate(), -999);
  EXPECT_EQ(State.UpdateData.DownloadURL, "");
  EXPECT_EQ(State.UpdateData.FileName, "");
}

TEST_F(UpdatesTest, TheTemplateListIsComparedWithVersionZero) {
  const struct {
    const char* body;
    qint32 result;
  } cases[] = {{"SERVER_VERSION=0.0.0.0", 0}, {"SERVER_VERSION=0.0.0.1", 1}, {"FILE_NAME=x", -999}};
  for (const auto& c : cases) {
    Serve("/sorvane/gamelist.cfg", 200, QByteArray(c.body) + "\nDOWNLOAD_URL=list");
    EXPECT_EQ(Updates().CheckUpdateTemplate(), c.result) << c.body;
    EXPECT_EQ(State.UpdateTemplate.DownloadURL, "list");
  }
  EXPECT_EQ(State.UpdateData.DownloadURL, "");
  EXPECT_EQ(Requests(), QStringList(3, "/sorvane/gamelist.cfg"));
}

TEST_F(UpdatesTest, AntiHammeringClearsItsSwitchAndSavesItAtOnce) {
  const struct {
    const char* level;
    bool updateEnabled, autoUpdateEnabled, autoUpdate, autoUpdateList;
  } cases[] = {
      {"10", true, true, false, false},
      {"20", true, false, true, true},
      {"30", false, true, true, true},
      {"15", true, true, true, true},
  };
  for (const auto& c : cases) {
    State.Config.UpdateEnabled = State.Config.AutoUpdateEnabled = true;
    State.Config.AutoUpdate = State.Config.AutoUpdateList = true;
    ASSERT_TRUE(SaveConfig(State));
    // The descriptor also offers a newer version: it is not compared.
    Serve("/sorvane/update.cfg", 200, QByteArray("SERVER_VERSION=0.12.0.0\nANTI_HAMMERING=") + c.level);
    EXPECT_EQ(Updates().CheckUpdate(), -999) << c.level;

    AppState stored;
    ASSERT_TRUE(LoadConfig(stored));
    for (const RConfig* cfg : {&State.Config, &stored.Config}) {
      EXPECT_EQ(cfg->UpdateEnabled, c.updateEnabled) << c.level;
      EXPECT_EQ(cfg->AutoUpdateEnabled, c.autoUpdateEnabled) << c.level;
      EXPECT_EQ(cfg->AutoUpdate, c.autoUpdate) << c.level;
      EXPECT_EQ(cfg->AutoUpdateList, c.autoUpdateList) << c.level;
    }
  }
  // The template list's descriptor can ask for it too.
  Serve("/sorvane/gamelist.cfg", 200, "SERVER_VERSION=0.0.0.1\nANTI_HAMMERING=30");
  EXPECT_EQ(Updates().CheckUpdateTemplate(), -999);
  EXPECT_FALSE(State.Config.UpdateEnabled);
  EXPECT_TRUE(Prompts.Shown.isEmpty());  // silently
}

TEST_F(UpdatesTest, AnAntiHammeringSaveThatFailsIsReportedAndStillHoldsForTheRun) {
  const struct {
    const char* name;
    std::function<void()> breakStore;
  } cases[] = {
      {"settings file cannot be written",
       [&] {
         TempEnv::WriteFile(env.Path("blocker"), "");
         State.IniFile = true;
         State.IniFileName = env.Path("blocker/Sorvane.ini");
       }},
      {"key store cannot be opened",
       [&] {
         State.IniFile = false;
         QDir().mkpath(
             QString::fromStdString(platform::Registry::StoreFilePath(platform::RegRoot::CurrentUser)));
       }},
  };
  Serve("/sorvane/update.cfg", 200, "SERVER_VERSION=0.12.0.0\nANTI_HAMMERING=30");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.breakStore();
    State.Config.UpdateEnabled = true;
    Prompts.Shown.clear();
    EXPECT_EQ(Updates().CheckUpdate(), -999);
    EXPECT_FALSE(State.Config.UpdateEnabled);
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_TRUE(Prompts.Shown[0].startsWith("error|" + ProgramName + "|" + rsConfigNotSaved()))
        << Prompts.Shown[0].toStdString();
  }
}

TEST_F(UpdatesTest, NothingIsFetchedOnceShutdownHasBegun) {
  Serve("/sorvane/update.cfg", 200, "SERVER_VERSION=0.12.0.0\nANTI_HAMMERING=30");
  Serve("/sorvane/gamelist.cfg", 200, "SERVER_VERSION=0.0.0.1");
  State.Closing = true;
  EXPECT_EQ(Updates().CheckUpdate(), -999);
  EXPECT_EQ(Updates().CheckUpdateTemplate(), -999);
  EXPECT_TRUE(Requests().isEmpty());
  EXPECT_TRUE(State.Config.UpdateEnabled);
}

TEST_F(UpdatesTest, TheTemplateListRequestOnlyAsksWhetherTheServerAnswers) {
  Serve("/sorvane/gamelist.cfg", 404, "SERVER_VERSION=0.0.0.1\nANTI_HAMMERING=10");
  State.UpdateTemplate.NewVersion = "kept";
  State.Closing = true;  // not looked at
  EXPECT_TRUE(Updates().CheckUpdateList());
  EXPECT_EQ(State.UpdateTemplate.NewVersion, "kept");
  EXPECT_TRUE(State.Config.AutoUpdateList);
  State.Config.UpdateTemplatesURL = QString::fromStdString(RefusedUrl("/gamelist.cfg"));
  EXPECT_FALSE(Updates().CheckUpdateList());
}

TEST_F(UpdatesTest, TheProgramMenuCommandAlwaysAnswers) {
  const QString same = "info|" + rsUpdate() + "|" + rsUpdateSameVersion();
  const QString older = "info|" + rsUpdate() + "|" + rsUpdateOldVersion();
  const QString failed = "error|" + rsUpdate() + "|" + rsUpdateError();
  const QString asked = "ask|" + rsUpdate() + "|" + rsUpdateNewVersion();
  // A newer version whose signed installer can really be downloaded, so that only the answer
  // decides whether it is.
  const QByteArray installer = "#!/bin/sh\nexit 0\n";
  Serve("/setup", 200, installer);
  const QByteArray newer = "SERVER_VERSION=0.12.0.0\nDOWNLOAD_URL=" + Url("/setup").toUtf8() +
                           "\nFILE_NAME=setup\nSIGNATURE=" + Keys.SignHex(installer).toUtf8();
  const struct {
    QByteArray body;
    qint32 available;
    QString shown;
  } cases[] = {{"SERVER_VERSION=0.11.3.0", 0, same},
               {"SERVER_VERSION=0.9.0.0", -1, older},
               {"SERVER_VERSION=bad", -999, failed},
               {"ANTI_HAMMERING=20", -999, failed},
               {newer, 1, asked}};
  for (const auto& c : cases) {
    Serve("/sorvane/update.cfg", 200, c.body);
    Prompts.Shown.clear();
    Updates().SearchUpgrades();
    EXPECT_EQ(State.UpdateAvailable, c.available) << c.body.toStdString();
    EXPECT_EQ(Prompts.Shown, QStringList{c.shown}) << c.body.toStdString();
  }
  // Closing the question (no answer) downloads nothing; a yes would have.
  EXPECT_FALSE(Requests().contains("/setup"));
  Prompts.Answers = {true};
  Updates().SearchUpgrades();
  EXPECT_TRUE(Requests().contains("/setup"));

  State.Closing = false;
  State.Config.UpdateURL = QString::fromStdString(RefusedUrl("/update.cfg"));
  Prompts.Shown.clear();
  Updates().SearchUpgrades();
  EXPECT_EQ(Prompts.Shown, QStringList{failed});
}

TEST_F(UpdatesTest, DisabledUpdatesOnlySayItAndFetchNothing) {
  State.Config.UpdateEnabled = false;
  Updates().SearchUpgrades();
  Updates().UpgradeTemplates();
  const QString disabled = "info|" + ProgramName + "|" + rUpdatesDisabled();
  EXPECT_EQ(Prompts.Shown, (QStringList{disabled, disabled}));
  EXPECT_TRUE(Requests().isEmpty());
}

TEST_F(UpdatesTest, TheTemplateMenuCommandShowsNothingAndKeepsTheLastResult) {
  State.UpdateAvailable = 0;
  for (const char* body : {"SERVER_VERSION=0.0.0.1", "SERVER_VERSION=0.0.0.0", "junk", "ANTI_HAMMERING=10"}) {
    Serve("/sorvane/gamelist.cfg", 200, body);
    Updates().UpgradeTemplates();
  }
  EXPECT_EQ(Requests().size(), 4);
  EXPECT_TRUE(Prompts.Shown.isEmpty());
  EXPECT_EQ(State.UpdateAvailable, 0);
  EXPECT_FALSE(State.Config.AutoUpdate);  // only the anti-hammering has an effect
}

TEST(LocalStorage, KeepsOnlyTheLastComponentOfTheName) {
  TempEnv env;
  const QString tmp = env.Path("tmp/");
  EXPECT_EQ(LocalStorage("SorvaneSetup"), tmp + "SorvaneSetup");
  EXPECT_EQ(LocalStorage("../../etc/cron.d/SorvaneSetup"), tmp + "SorvaneSetup");
  EXPECT_EQ(LocalStorage("/usr/bin/SorvaneSetup"), tmp + "SorvaneSetup");
  EXPECT_EQ(LocalStorage(R"(C:\Windows\Temp\SorvaneSetup.exe)"), tmp + "SorvaneSetup.exe");
  EXPECT_EQ(LocalStorage(" Setup v2 "), tmp + " Setup v2 ");
  for (const char* unusable : {"", ".", "..", "folder/", "a\\..", "/", "\\\\", "bad\nname"}) {
    EXPECT_EQ(LocalStorage(unusable), "") << unusable;
  }
}

TEST_F(UpdatesTest, APackagedProgramIsOnlyToldOfTheNewVersion) {
  const QByteArray installer = "#!/bin/sh\nexit 0\n";
  Serve("/setup", 200, installer);
  Serve("/sorvane/update.cfg", 200,
        "SERVER_VERSION=0.12.0.0\nDOWNLOAD_URL=" + Url("/setup").toUtf8() +
            "\nFILE_NAME=setup\nSIGNATURE=" + Keys.SignHex(installer).toUtf8());
  Services.OwningPackage = [] { return QStringLiteral("sorvane"); };
  Prompts.Answers = {true, true};
  Updates().SearchUpgrades();
  Updates().DoUpdate();  // also when asked directly
  const QString told = "info|" + rsUpdate() + "|" + rsUpdateThroughPackageManager("sorvane");
  EXPECT_EQ(Prompts.Shown, (QStringList{told, told}));
  EXPECT_TRUE(rsUpdateThroughPackageManager("sorvane").contains("\"sorvane\""));
  EXPECT_EQ(Requests(), QStringList{"/sorvane/update.cfg"});
  EXPECT_TRUE(Started.isEmpty());
  EXPECT_TRUE(Busy.isEmpty());
}
