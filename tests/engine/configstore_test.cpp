/*
 * Checks how settings are loaded and saved through two backends, an ini file and a registry-like
 * key store, and how the start-up check judges the install folder and the cloud folder.
 * LocateConfig records its choice in AppState as IniFile and IniFileName, and LoadConfig and
 * SaveConfig then follow that choice, while the calls ending in R go straight to the key store.
 * Each test works inside the folders of a temporary environment. Failures show up in three ways
 * here: a false result, an exception, or a shutdown request together with Closing.
 */
#include "engine/configstore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "buildsettings.h"
#include "common/errors.h"
#include "platform/registry.h"
#include "recordingprompts.h"
#include "support/tempenv.h"

namespace {
const std::string kKey = "\\SOFTWARE\\Tervalon\\Sorvane";

// Covers the thirteen stored fields and also Modified, so a load passes only if it leaves the
// settings marked as unchanged.
void ExpectDefaults(const RConfig& c) {
  EXPECT_EQ(c.CloudFolder, "");
  EXPECT_TRUE(c.AutoUpdateEnabled);
  EXPECT_TRUE(c.UpdateEnabled);
  EXPECT_TRUE(c.AutoUpdate);
  EXPECT_TRUE(c.AutoUpdateList);
  // The macros are joined to the neighbouring literals by the compiler, so they must stay plain
  // string literals.
  EXPECT_EQ(c.UpdateURL, SORVANE_UPDATE_SCHEME "://" SORVANE_MAKER_HOST "/sorvane/update.cfg");
  EXPECT_EQ(c.UpdateTemplatesURL, SORVANE_UPDATE_SCHEME "://" SORVANE_MAKER_HOST "/sorvane/gamelist.cfg");
  EXPECT_EQ(c.CloudFolderSweepInterval, 30);
  EXPECT_EQ(c.BackupsToKeep, 0);  // settings from before the value keep every archive
  EXPECT_EQ(c.InstallPath, "");
  EXPECT_FALSE(c.ShowDevVersionWarning);
  EXPECT_EQ(c.Language, "");
  EXPECT_TRUE(c.NotifySuccess);
  EXPECT_FALSE(c.Modified);
}

// In each pair of update switches one is false and the other true, so two keys swapped by a
// backend would show. UpdateEnabled and AutoUpdateList therefore equal their defaults, while the
// other values differ from theirs.
RConfig Custom() {
  RConfig c;
  c.CloudFolder = "/home/ana/Nube compartida";
  c.AutoUpdateEnabled = false;
  c.UpdateEnabled = true;
  c.AutoUpdate = false;
  c.AutoUpdateList = true;
  c.UpdateURL = "http://example.org/u.cfg";
  c.UpdateTemplatesURL = "http://example.org/g.cfg";
  c.CloudFolderSweepInterval = 600;
  c.BackupsToKeep = 7;
  c.InstallPath = "/opt/Sorvane/";
  c.ShowDevVersionWarning = true;
  c.Language = "ca";
  c.NotifySuccess = false;
  return c;
}

// Gathers the fields that both backends keep, so one comparison covers them all. Modified,
// DataFolder and IgnoreBadExePath are left out because they are not saved. make_tuple copies the
// values, so the result of Stored(Custom()) outlives the temporary. A new setting has to be added
// here, in Custom and in ExpectDefaults.
auto Stored(const RConfig& c) {
  return std::make_tuple(c.CloudFolder, c.AutoUpdateEnabled, c.UpdateEnabled, c.AutoUpdate, c.AutoUpdateList,
                         c.UpdateURL, c.UpdateTemplatesURL, c.CloudFolderSweepInterval, c.BackupsToKeep,
                         c.InstallPath, c.ShowDevVersionWarning, c.Language, c.NotifySuccess);
}
}  // namespace

class ConfigStore : public TempEnvTest {
 protected:
  QString HomeIni() const { return env.ConfigHome() + "/Sorvane/Sorvane.ini"; }
  // LocateConfig reports this file by the bare name "Sorvane.ini", so the tests depend on Work()
  // being the current folder of the process.
  QString CwdIni() const { return env.Work() + "/Sorvane.ini"; }
  AppState state;
};

TEST_F(ConfigStore, TheSettingsFileInTheCurrentFolderWinsThenTheUsersOneThenTheKeyStore) {
  struct Case {
    bool inCwd, inHome;
    bool iniFile;
    QString chosen;
  };
  // With no file at all, IniFile is false but IniFileName still holds the path in the user's
  // folder.
  const Case cases[] = {
      {true, true, true, "Sorvane.ini"},
      {false, true, true, HomeIni()},
      {false, false, false, HomeIni()},
  };
  for (const Case& c : cases) {
    // Both files go first, or one left by the previous row would win in this one.
    QFile::remove(CwdIni());
    QFile::remove(HomeIni());
    if (c.inCwd) TempEnv::WriteFile(CwdIni(), "");
    if (c.inHome) TempEnv::WriteFile(HomeIni(), "");
    AppState s;
    LocateConfig(s);
    EXPECT_EQ(s.IniFile, c.iniFile);
    EXPECT_EQ(s.IniFileName, c.chosen);
  }
}

TEST_F(ConfigStore, WithoutASettingsFileNoSaveEverCreatesOne) {
  LocateConfig(state);
  ASSERT_FALSE(state.IniFile);
  EXPECT_TRUE(LoadConfig(state));
  ExpectDefaults(state.Config);
  EXPECT_TRUE(platform::Registry().KeyExists(kKey));  // the load creates the empty key
  // A changed value gives the save something to write, and it must still go to the key store and
  // not to a new file.
  state.Config.CloudFolder = "/x";
  EXPECT_TRUE(SaveConfig(state));
  EXPECT_FALSE(QFile::exists(CwdIni()));
  EXPECT_FALSE(QFile::exists(HomeIni()));
  EXPECT_FALSE(QFile::exists(env.Work() + "/" + state.IniFileName));

  AppState vanished;  // the file backend chosen, then the file removed: loading creates nothing
  vanished.IniFile = true;
  vanished.IniFileName = HomeIni();
  EXPECT_TRUE(LoadConfig(vanished));
  ExpectDefaults(vanished.Config);
  EXPECT_FALSE(QFile::exists(HomeIni()));
  // Even the parent folder must not appear, so a load may not prepare the path in advance.
  EXPECT_FALSE(QDir(env.ConfigHome() + "/Sorvane").exists());
}

TEST_F(ConfigStore, AnEmptySettingsFileGivesEveryDefault) {
  TempEnv::WriteFile(CwdIni(), "");
  LocateConfig(state);
  // Set beforehand so that ExpectDefaults proves the load resets it.
  state.Config.Modified = true;
  EXPECT_TRUE(LoadConfig(state));
  ExpectDefaults(state.Config);
}

TEST_F(ConfigStore, BadValuesInTheSettingsFileCostOnlyTheirOwnField) {
  struct Case {
    const char* line;
    std::function<bool(const RConfig&)> holds;
  };
  // A switch counts as on just for "1": "yes" and "true" read as off, while an empty value falls
  // back to the default, here on. A number that cannot be parsed gives its default of 30. An empty
  // URL is kept as empty instead of being replaced by the default address. Section and key names
  // match in any letter case.
  const Case cases[] = {
      {"[Update]\nAuto=yes", [](const RConfig& c) { return !c.AutoUpdate; }},
      {"[Update]\nAuto=true", [](const RConfig& c) { return !c.AutoUpdate; }},
      {"[Update]\nAuto=1", [](const RConfig& c) { return c.AutoUpdate; }},
      {"[Update]\nAuto=", [](const RConfig& c) { return c.AutoUpdate; }},
      {"[Update]\nAutoEnabled=0", [](const RConfig& c) { return !c.AutoUpdateEnabled && c.UpdateEnabled; }},
      {"[Cloud]\nSweepInterval=abc", [](const RConfig& c) { return c.CloudFolderSweepInterval == 30; }},
      {"[Cloud]\nSweepInterval=600", [](const RConfig& c) { return c.CloudFolderSweepInterval == 600; }},
      {"[Update]\nURL=", [](const RConfig& c) { return c.UpdateURL.isEmpty(); }},
      {"[misc]\ndevverwarning=1\nLANGUAGE=en",
       [](const RConfig& c) { return c.ShowDevVersionWarning && c.Language == "en"; }},
  };
  for (const Case& c : cases) {
    // Rows that begin with [Cloud] make that section appear twice, so the reader has to find
    // Folder in the first and SweepInterval in the second.
    TempEnv::WriteFile(CwdIni(), QByteArray("[Cloud]\nFolder=/nube\n") + c.line + "\n");
    AppState s;
    LocateConfig(s);
    ASSERT_TRUE(LoadConfig(s));
    EXPECT_TRUE(c.holds(s.Config)) << c.line;
    EXPECT_EQ(s.Config.CloudFolder, "/nube") << c.line;
  }
}

TEST_F(ConfigStore, SavingTheFileWritesThirteenKeysAndKeepsWhatItHeld) {
  // The comment line, the unknown key Color and the unknown section Extra are there to survive the
  // save.
  TempEnv::WriteFile(CwdIni(), "; mine\n[Cloud]\nFolder=/nube\nColor=blue\n\n[Extra]\nx=1\n");
  LocateConfig(state);
  ASSERT_TRUE(LoadConfig(state));
  state.Config.Modified = true;
  ASSERT_TRUE(SaveConfig(state));
  EXPECT_FALSE(state.Config.Modified);
  // Compared byte for byte: missing keys join the end of their existing section, before its blank
  // line, and new sections follow at the end of the file in the order they are first written.
  // Switches are written as 1 or 0, the form the reader understands.
  EXPECT_EQ(TempEnv::ReadFile(CwdIni()),
            "; mine\n[Cloud]\nFolder=/nube\nColor=blue\nSweepInterval=30\nBackupsToKeep=0\n\n[Extra]\nx=1\n\n"
            "[Update]\nAuto=1\nAutoList=1\nURL=" SORVANE_UPDATE_SCHEME "://" SORVANE_MAKER_HOST
            "/sorvane/update.cfg\nURLList=" SORVANE_UPDATE_SCHEME "://" SORVANE_MAKER_HOST
            "/sorvane/gamelist.cfg\nEnabled=1\nAutoEnabled=1\n\n"
            "[Install]\nPath=\n\n[Misc]\nDevVerWarning=0\nLanguage=\nNotifySuccess=1\n");
}

TEST_F(ConfigStore, BothBackendsGiveBackWhatWasSaved) {
  TempEnv::WriteFile(HomeIni(), "");
  for (bool iniFile : {true, false}) {
    AppState saved;
    saved.IniFile = iniFile;
    saved.IniFileName = HomeIni();
    saved.Config = Custom();
    ASSERT_TRUE(SaveConfig(saved));
    // A fresh state ensures that the compared values come from the backend and not from the object
    // that was saved.
    AppState loaded;
    loaded.IniFile = iniFile;
    loaded.IniFileName = HomeIni();
    ASSERT_TRUE(LoadConfig(loaded));
    EXPECT_EQ(Stored(loaded.Config), Stored(Custom())) << (iniFile ? "file" : "key store");
  }
}

TEST_F(ConfigStore, TheKeyStoreUsesTheExactValueNamesAndTypes) {
  state.Config = Custom();
  ASSERT_TRUE(SaveConfigR(state));
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  using T = platform::RegDataType;
  // The order of the rows matters as well as the names, because the names are later compared as a
  // list with what GetValueNames returns. Switches are stored as integers, so a false
  // AutoUpdateEnabled must read back as 0.
  const std::pair<const char*, T> expected[] = {
      {"Cloud Folder", T::String},           {"Update - Auto", T::Integer},
      {"Update - AutoList", T::Integer},     {"Update - URL", T::String},
      {"Update - URLList", T::String},       {"Cloud - SweepInterval", T::Integer},
      {"Cloud - BackupsToKeep", T::Integer}, {"Install Path", T::String},
      {"Misc - DevVerWarning", T::Integer},  {"Update - Enabled", T::Integer},
      {"Update - AutoEnabled", T::Integer},  {"Misc - Language", T::String},
      {"Misc - NotifySuccess", T::Integer},
  };
  std::vector<std::string> names;
  for (const auto& [name, type] : expected) {
    names.push_back(name);
    EXPECT_EQ(reg.GetDataType(name), type) << name;
  }
  EXPECT_EQ(reg.GetValueNames(), names);
  EXPECT_EQ(reg.ReadInteger("Cloud - SweepInterval"), 600);
  EXPECT_EQ(reg.ReadInteger("Cloud - BackupsToKeep"), 7);
  EXPECT_EQ(reg.ReadInteger("Update - AutoEnabled"), 0);
}

TEST_F(ConfigStore, WhatTheInstallerWritesIsReadAndTheRestTakesDefaults) {
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("Install Path", "/opt/Sorvane/");
  reg.WriteInteger("Misc - DevVerWarning", 1);
  // reg is still open at this point, so the load has to see values written through another
  // Registry object.
  ASSERT_TRUE(LoadConfigR(state));
  EXPECT_EQ(state.Config.InstallPath, "/opt/Sorvane/");
  EXPECT_TRUE(state.Config.ShowDevVersionWarning);
  EXPECT_EQ(state.Config.CloudFolderSweepInterval, 30);
  EXPECT_TRUE(state.Config.AutoUpdate);
}

TEST_F(ConfigStore, AKeyStoreValueOfTheWrongTypeTakesItsDefaultAndTheLoadGoesOn) {
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  // Text is not converted to a number: "600" gives the default 30, and the "0" on the next line
  // leaves AutoUpdate on.
  reg.WriteString("Cloud - SweepInterval", "600");
  reg.WriteString("Update - Auto", "0");
  reg.WriteInteger("Cloud Folder", 5);
  reg.WriteBinaryData("Misc - Language", {'e', 's'});
  // This value and the next have the right type and differ from their defaults, so they prove that
  // the bad ones before them did not stop the load.
  reg.WriteInteger("Update - AutoList", 0);
  reg.WriteString("Install Path", "/opt/Sorvane/");
  ASSERT_TRUE(LoadConfigR(state));
  EXPECT_EQ(state.Config.CloudFolderSweepInterval, 30);
  EXPECT_TRUE(state.Config.AutoUpdate);
  EXPECT_EQ(state.Config.CloudFolder, "");
  EXPECT_EQ(state.Config.Language, "");
  EXPECT_FALSE(state.Config.AutoUpdateList);
  EXPECT_EQ(state.Config.InstallPath, "/opt/Sorvane/");
}

TEST_F(ConfigStore, AnUnusableKeyStoreFailsTheLoadAndTheSaveWithoutChangingAnything) {
  // A folder placed at the path of the store file makes it impossible to open as a file. The key
  // store calls report this by returning false, unlike a failed file save, which throws.
  QDir().mkpath(QString::fromStdString(platform::Registry::StoreFilePath(platform::RegRoot::CurrentUser)));
  state.Config = Custom();
  state.Config.Modified = true;
  EXPECT_FALSE(LoadConfigR(state));
  EXPECT_EQ(Stored(state.Config), Stored(Custom()));
  EXPECT_TRUE(state.Config.Modified);
  EXPECT_FALSE(SaveConfigR(state));
  EXPECT_TRUE(state.Config.Modified);
}

TEST_F(ConfigStore, AFailedFileSaveRaisesAndKeepsModified) {
  TempEnv::WriteFile(env.Path("blocker"), "");
  state.IniFile = true;
  // "blocker" is a plain file, so nothing can be created beneath it, whatever rights the test runs
  // with.
  state.IniFileName = env.Path("blocker/Sorvane.ini");
  state.Config.Modified = true;
  int applied = 0;
  state.SetCloudTimerInterval = [&](qint32) { ++applied; };
  EXPECT_THROW(SaveConfig(state), EFileError);
  EXPECT_TRUE(state.Config.Modified);
  // The timer must not take on an interval that was never saved.
  EXPECT_EQ(applied, 0);
}

TEST_F(ConfigStore, OnlyASuccessfulSaveAppliesTheSweepInterval) {
  QList<qint32> applied;
  state.SetCloudTimerInterval = [&](qint32 msec) { applied.append(msec); };
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteInteger("Cloud - SweepInterval", 120);
  ASSERT_TRUE(LoadConfig(state));
  EXPECT_TRUE(applied.isEmpty());  // the timer keeps its designed interval until a save
  state.Config.CloudFolderSweepInterval = 600;
  ASSERT_TRUE(SaveConfig(state));
  // 600 seconds become 600000 milliseconds, and the single element shows that one save calls the
  // timer once.
  EXPECT_EQ(applied, QList<qint32>{600000});
}

TEST_F(ConfigStore, TheTimerGetsAStoredIntervalWithinTheDialogsRange) {
  // Seconds are held between 10 and 3600 and then turned into milliseconds, so 0 and -5 give 10000
  // and 99999999 gives 3600000. The limit has to come before the multiplication, since 99999999
  // times 1000 does not fit in a qint32.
  const std::pair<qint32, qint32> cases[] = {{30, 30000}, {10, 10000}, {3600, 3600000},
                                             {0, 10000},  {-5, 10000}, {99999999, 3600000}};
  for (const auto& [seconds, msec] : cases) {
    // The value -1 is no possible result, so it would reveal a callback that was not called.
    qint32 applied = -1;
    state.SetCloudTimerInterval = [&](qint32 m) { applied = m; };
    state.Config.CloudFolderSweepInterval = seconds;
    SetConfig(state);
    EXPECT_EQ(applied, msec) << seconds;
  }
}

class BasicConfiguration : public TempEnvTest {
 protected:
  // The cloud folder exists from the start, so tests that do not change it get an empty message
  // from the cloud check and depend on the install path alone.
  void SetUp() override {
    QDir().mkpath(env.Path("nube"));
    state.Config.CloudFolder = env.Path("nube");
  }
  AppState state;
  RecordingPrompts prompts;
};

TEST_F(BasicConfiguration, TheInstallFolderMayDifferOnlyInItsTrailingSlash) {
  const QString here = ProgramFolder();
  ASSERT_TRUE(here.endsWith('/'));
  const QString withoutSlash = here.chopped(1);
  // One missing slash at the end is forgiven, but a doubled one is not, so the comparison does not
  // tidy up paths in general.
  const std::pair<QString, bool> cases[] = {
      {here, true},
      {withoutSlash, true},
      {withoutSlash.toUpper(), false},  // Linux folder names differ by case
      {here + "/", false},
      {"/opt/Sorvane/", false},
  };
  for (const auto& [installPath, passes] : cases) {
    // The check writes to the configuration, so each row starts from a copy and an earlier
    // DataFolder cannot affect the last expectation.
    AppState s = state;
    RecordingPrompts p;
    s.Config.InstallPath = installPath;
    // The returned text is empty in both outcomes. A wrong folder is reported through the prompts,
    // the shutdown request and Closing, so a caller cannot rely on the result alone.
    EXPECT_EQ(CheckBasicConfiguration(s, p), "") << installPath.toStdString();
    EXPECT_EQ(p.shutdownRequests, passes ? 0 : 1) << installPath.toStdString();
    EXPECT_EQ(s.Closing, !passes);
    EXPECT_EQ(s.Config.DataFolder.isEmpty(), !passes);  // the other checks are skipped on failure
  }
}

TEST_F(BasicConfiguration, RunningFromElsewhereShowsBothFoldersAndEnds) {
  state.Config.InstallPath = "/opt/Sorvane";
  EXPECT_EQ(CheckBasicConfiguration(state, prompts), "");
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].caption, "Sorvane");
  EXPECT_EQ(prompts.shown[0].kind, TMsgKind::Warning);
  // The two folders appear as they are held: ProgramFolder() with its final slash, the install
  // path without one because it was set that way.
  EXPECT_EQ(prompts.shown[0].text,
            "Estás ejecutando la aplicación desde fuera de la carpeta en la que está instalado el programa.\n"
            "Ejecuta el instalador para solucionar el problema.\n"
            "Has ejecutado: " +
                ProgramFolder() +
                "\n"
                "Se esperaba: /opt/Sorvane\n"
                "El programa no puede continuar y se cerrará.");
  EXPECT_TRUE(state.Closing);
  EXPECT_EQ(prompts.shutdownRequests, 1);
}

TEST_F(BasicConfiguration, IgnoreBadExePathSkipsTheFolderTest) {
  // %1 is a placeholder to QString::arg, and the last expectation shows that the path comes
  // through unaltered and is not replaced by the program's own folder.
  state.Config.InstallPath = "/opt/%1/Sorvane";
  state.Config.IgnoreBadExePath = true;
  EXPECT_EQ(CheckBasicConfiguration(state, prompts), "");
  EXPECT_TRUE(prompts.shown.isEmpty());
  EXPECT_FALSE(state.Closing);
  EXPECT_EQ(state.Config.InstallPath, "/opt/%1/Sorvane");
}

TEST_F(BasicConfiguration, AnEmptyInstallPathBindsTheProgramToItsFolder) {
  EXPECT_EQ(CheckBasicConfiguration(state, prompts), "");
  // The folder is stored in the configuration in memory, with the final slash that ProgramFolder()
  // returns.
  EXPECT_EQ(state.Config.InstallPath, ProgramFolder());
  EXPECT_EQ(prompts.shutdownRequests, 0);
}

TEST_F(BasicConfiguration, TheCloudFolderMustBeSetAndExistAndTheDataFolderIsSetAnyway) {
  // A plain file at the configured path counts as a missing folder, the same as a path where
  // nothing exists.
  const std::pair<QString, QString> cases[] = {
      {"", "No se ha configurado una carpeta de la nube."},
      {env.Path("missing"), "La carpeta de la nube no existe."},
      {env.Path("file"), "La carpeta de la nube no existe."},
      {env.Path("nube"), ""},
  };
  TempEnv::WriteFile(env.Path("file"), "");
  for (const auto& [folder, message] : cases) {
    AppState s;
    s.Config.CloudFolder = folder;
    // Takes the install folder out of play, so the message depends on the cloud folder alone.
    s.Config.IgnoreBadExePath = true;
    EXPECT_EQ(CheckBasicConfiguration(s, prompts), message) << folder.toStdString();
    EXPECT_EQ(s.Config.DataFolder, env.ConfigHome() + "/Sorvane");
  }
  // Cloud folder problems are handed back as text and not shown by the check itself; prompts is
  // shared by all rows, so one look after the loop is enough.
  EXPECT_TRUE(prompts.shown.isEmpty());
}
