// The sorvane program as a user or a script runs it: the built binary, in a home of its own, over
// the settings, game list and cloud folder the tray program would use. Its standard input is a
// pipe, so it has no terminal to ask on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <memory>
#include <vector>

#include "cli/clirun.h"
#include "engine/appstate.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/cloudstatememo.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"
#include "engine/lineage.h"
#include "engine/restore.h"
#include "engine/safetysnapshots.h"
#include "engine/undorestore.h"
#include "engine/wrapmarker.h"
#include "support/tempenv.h"

namespace {
class CliTest : public TempEnvTest {
 protected:
  void SetUp() override {
    cloud = env.Path("cloud");
    QDir().mkpath(cloud);
    TempEnv::WriteFile(env.ConfigHome() + "/Sorvane/Sorvane.ini",
                       QStringLiteral("[Cloud]\nFolder=%1\n").arg(cloud).toUtf8());
    here.Config.DataFolder = DefaultDataFolder();
    here.Config.CloudFolder = cloud;
  }

  // A game of this computer whose save folder holds one file.
  void AddGame(const QString& name, const QString& process, const QByteArray& save = "mine", bool enabled = true) {
    RGameList game;
    game.Name = name;
    game.Process = process;
    game.SaveFolder = env.Path("saves/" + process);
    game.Enabled = enabled;
    TempEnv::WriteFile(game.SaveFolder + "/slot1.sav", save);
    here.GameList.append(game);
    SaveGameList(here);
  }

  // Another computer backs up its own save of the game into the shared cloud folder.
  QString BackupElsewhere(const QString& process, const QByteArray& save) {
    AppState other;
    other.ComputerTag = QStringLiteral("otro-1234");
    other.Config.DataFolder = env.Path("other/data");
    other.Config.CloudFolder = cloud;
    RGameList game;
    game.Name = process;
    game.Process = process;
    game.SaveFolder = env.Path("other/saves/" + process);
    TempEnv::WriteFile(game.SaveFolder + "/slot1.sav", save);
    other.GameList.append(game);
    BackupGame(other, 0);
    return QDir(cloud).entryList(QDir::Files).join(u',');
  }

  Ran Sorvane(const QStringList& args) { return RunSorvane(args); }

  QJsonArray ListedGames() {
    const Ran r = Sorvane({"list", "--json"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object().value("games").toArray();
  }

  QJsonObject Listed(const QString& name) {
    for (const QJsonValue& g : ListedGames())
      if (g["name"].toString() == name) return g.toObject();
    ADD_FAILURE() << "not listed: " << name.toStdString();
    return {};
  }

  TGameList StoredGames() {
    AppState s;
    s.Config.DataFolder = DefaultDataFolder();
    LoadGameList(s);
    return s.GameList;
  }

  QByteArray Save(const QString& process) { return TempEnv::ReadFile(env.Path("saves/" + process + "/slot1.sav")); }

  QString cloud;
  AppState here;
};

TEST_F(CliTest, ListGivesEachGameItsFieldsAndState) {
  AddGame("Doom", "doom.exe");
  AddGame("Quake", "quake.exe", "mine", false);
  AddGame("Hexen", "hexen.exe");
  BackupElsewhere("hexen.exe", "theirs");  // made elsewhere from other saves than this folder's

  const QJsonObject doom = Listed("Doom");
  EXPECT_EQ(doom["process"].toString(), "doom.exe");
  EXPECT_EQ(doom["saveFolder"].toString(), env.Path("saves/doom.exe"));
  EXPECT_TRUE(doom["enabled"].toBool());
  EXPECT_FALSE(doom["running"].toBool());
  EXPECT_TRUE(doom["lastSave"].isNull());
  EXPECT_TRUE(doom["newestArchive"].isNull());
  EXPECT_EQ(doom["state"].toString(), "never-backed-up");
  EXPECT_FALSE(Listed("Quake")["enabled"].toBool());
  const QJsonObject hexen = Listed("Hexen");
  EXPECT_EQ(hexen["state"].toString(), "diverged");
  EXPECT_TRUE(hexen["newestArchive"]["file"].toString().startsWith("SVA-hexen.exe"));
  EXPECT_EQ(hexen["stateArchive"]["file"], hexen["newestArchive"]["file"]);

  const Ran plain = Sorvane({"list"});
  EXPECT_EQ(plain.code, 0);
  for (const char* text : {"Doom (doom.exe)", "Quake (quake.exe)", "Hexen (hexen.exe)", "saves/doom.exe", "SVA-hexen.exe"})
    EXPECT_TRUE(plain.out.contains(text)) << text << "\n" << plain.out.toStdString();
}

// list keeps each game's answer between runs: it must never outlive a change of the cloud folder
// or of the game's match, and a damaged file of answers is only judged anew.
TEST_F(CliTest, ListsAnswersKeptBetweenRunsFollowTheCloudFolderAndTheMatch) {
  AddGame("Doom", "doom.exe");
  ASSERT_EQ(Sorvane({"backup", "Doom"}).code, 0);
  EXPECT_EQ(Listed("Doom")["state"].toString(), "up-to-date");
  EXPECT_TRUE(QFileInfo::exists(CloudStateMemoPath(here.Config)));

  // Another computer carries on from this save.
  AppState other;
  other.ComputerTag = QStringLiteral("otro-1234");
  other.Config.DataFolder = env.Path("other/data");
  other.Config.CloudFolder = cloud;
  RGameList game = StoredGames().first();
  game.SaveFolder = env.Path("other/saves/doom.exe");
  TempEnv::WriteFile(game.SaveFolder + "/slot1.sav", "theirs");
  other.GameList.append(game);
  BackupGame(other, 0);
  EXPECT_EQ(Listed("Doom")["state"].toString(), "newer-in-cloud");

  TempEnv::WriteFile(CloudStateMemoPath(here.Config), "Sorvane cloud states 1\nxyz\t9\tnan\n\x01garbage");
  EXPECT_EQ(Listed("Doom")["state"].toString(), "newer-in-cloud");

  // The restore changes the match, not the cloud folder.
  ASSERT_EQ(Sorvane({"restore", "Doom", "--yes"}).code, 0);
  EXPECT_EQ(Listed("Doom")["state"].toString(), "up-to-date");

  // The rows shown are kept too: a changed game list, a damaged file of rows, and a game that
  // started meanwhile each show as they are.
  ASSERT_EQ(Sorvane({"disable", "Doom"}).code, 0);
  EXPECT_FALSE(Listed("Doom")["enabled"].toBool());
  TempEnv::WriteFile(here.Config.DataFolder + "/SorvaneList.cache", "{\"key\": 1, \"rows\": [}");
  EXPECT_FALSE(Listed("Doom")["enabled"].toBool());
  AddGame("Quake", "listedrun.exe");  // a process name of its own: no other test runs it
  EXPECT_FALSE(Listed("Quake")["running"].toBool());
  QProcess playing;
  playing.start("bash", {"-c", "exec -a listedrun.exe sleep 30"});
  ASSERT_TRUE(playing.waitForStarted());
  QThread::msleep(200);
  EXPECT_TRUE(Listed("Quake")["running"].toBool());
  playing.kill();
  playing.waitForFinished();
}

TEST_F(CliTest, BackupMakesAnArchiveAndTheGameIsThenUpToDate) {
  AddGame("Doom", "doom.exe");
  AddGame("Quake", "quake.exe", "mine", false);
  const Ran r = Sorvane({"backup", "--all"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  const QStringList archives = QDir(cloud).entryList(QDir::Files);
  ASSERT_EQ(archives.size(), 1) << "a disabled game is passed over";
  EXPECT_TRUE(r.out.contains(archives.first()));
  const QJsonObject doom = Listed("Doom");
  EXPECT_EQ(doom["state"].toString(), "up-to-date");
  EXPECT_EQ(doom["newestArchive"]["file"].toString(), archives.first());
  EXPECT_FALSE(doom["lastSave"].isNull());
  // Named on its own, the disabled game is refused.
  EXPECT_EQ(Sorvane({"backup", "Quake"}).code, 3);
}

TEST_F(CliTest, BackupSaysWhichLinksItLeftOut) {
  AddGame("Doom", "doom.exe");
  TempEnv::WriteFile(env.Home() + "/Documents/letter.txt", "private");
  ASSERT_TRUE(QFile::link(env.Home() + "/Documents", env.Path("saves/doom.exe/docs")));
  const Ran r = Sorvane({"backup", "Doom"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("\"docs\"")) << r.err.toStdString();
}

TEST_F(CliTest, BackupOverANewerSaveInTheCloudNeedsYes) {
  AddGame("Doom", "doom.exe");
  BackupElsewhere("doom.exe", "theirs");
  const Ran refused = Sorvane({"backup", "Doom"});
  EXPECT_EQ(refused.code, 3);
  EXPECT_TRUE(refused.err.contains("--yes")) << refused.err.toStdString();
  EXPECT_EQ(QDir(cloud).entryList(QDir::Files).size(), 1);
  EXPECT_EQ(Sorvane({"backup", "Doom", "--yes"}).code, 0);
  EXPECT_EQ(QDir(cloud).entryList(QDir::Files).size(), 2);
}

TEST_F(CliTest, ASecondBackupOfAnUnchangedSaveMakesNoArchiveAndSaysSo) {
  AddGame("Doom", "doom.exe");
  const Ran first = Sorvane({"backup", "Doom"});
  ASSERT_EQ(first.code, 0) << first.err.toStdString();
  const QStringList archives = QDir(cloud).entryList(QDir::Files);
  ASSERT_EQ(archives.size(), 1);
  EXPECT_FALSE(first.out.contains("sin cambios")) << first.out.toStdString();
  // Also when the cloud holds a save this computer never took: nothing is made, so nothing is asked.
  BackupElsewhere("doom.exe", "theirs");
  const Ran second = Sorvane({"backup", "Doom"});
  EXPECT_EQ(second.code, 0) << second.err.toStdString();
  EXPECT_TRUE(second.out.contains("sin cambios") && second.out.contains(archives.first()))
      << second.out.toStdString();
  EXPECT_EQ(QDir(cloud).entryList(QDir::Files).size(), 2);
}

TEST_F(CliTest, RestoreWithoutATerminalNeedsYesAndKeepsASafetyCopy) {
  AddGame("Doom", "doom.exe");
  BackupElsewhere("doom.exe", "theirs");

  const Ran refused = Sorvane({"restore", "Doom"});
  EXPECT_EQ(refused.code, 3);
  EXPECT_TRUE(refused.err.contains("--yes")) << refused.err.toStdString();
  EXPECT_EQ(Save("doom.exe"), "mine");
  EXPECT_TRUE(ListSafetySnapshots("doom.exe").isEmpty());
  EXPECT_EQ(StoredGames().first().LastSave, 0.0);

  const Ran made = Sorvane({"restore", "Doom", "--yes"});
  EXPECT_EQ(made.code, 0) << made.err.toStdString();
  EXPECT_EQ(Save("doom.exe"), "theirs");
  EXPECT_EQ(ListSafetySnapshots("doom.exe").size(), 1);
  EXPECT_EQ(Listed("Doom")["state"].toString(), "up-to-date");

  // The safety copy brings this computer's save back.
  EXPECT_EQ(Sorvane({"undo", "Doom"}).code, 3);
  EXPECT_EQ(Save("doom.exe"), "theirs");
  EXPECT_EQ(Sorvane({"undo", "Doom", "--yes"}).code, 0);
  EXPECT_EQ(Save("doom.exe"), "mine");
}

// A launcher's command before the game: only a newer save is taken, and nothing to take is no failure.
TEST_F(CliTest, RestoreIfNewerTakesOnlyANewerSave) {
  AddGame("Doom", "doom.exe");
  const QStringList ifNewer{"restore", "Doom", "--if-newer", "--yes"};
  const Ran never = Sorvane(ifNewer);  // nothing in the cloud
  EXPECT_EQ(never.code, 0) << never.err.toStdString();
  EXPECT_EQ(Sorvane({"backup", "Doom"}).code, 0);
  const Ran upToDate = Sorvane(ifNewer);
  EXPECT_EQ(upToDate.code, 0) << upToDate.err.toStdString();
  EXPECT_TRUE(ListSafetySnapshots("doom.exe").isEmpty()) << "an up-to-date save is left alone";

  // Another computer carries on from this save: its archive descends from ours.
  AppState other;
  other.ComputerTag = QStringLiteral("otro-1234");
  other.Config.DataFolder = env.Path("other/data");
  other.Config.CloudFolder = cloud;
  LoadGameList(here);
  RGameList game = StoredGames().first();
  game.SaveFolder = env.Path("other/saves/doom.exe");
  TempEnv::WriteFile(game.SaveFolder + "/slot1.sav", "theirs");
  other.GameList.append(game);
  BackupGame(other, 0);
  const Ran newer = Sorvane(ifNewer);
  EXPECT_EQ(newer.code, 0) << newer.err.toStdString();
  EXPECT_EQ(Save("doom.exe"), "theirs");

  // Both computers saved apart: refused, the folder kept.
  TempEnv::WriteFile(env.Path("saves/doom.exe/slot1.sav"), "mine again");
  EXPECT_EQ(Sorvane({"backup", "Doom"}).code, 0);
  TempEnv::WriteFile(game.SaveFolder + "/slot1.sav", "theirs again");
  BackupGame(other, 0);
  const Ran diverged = Sorvane(ifNewer);
  EXPECT_EQ(diverged.code, 3) << diverged.err.toStdString();
  EXPECT_EQ(Save("doom.exe"), "mine again");
  EXPECT_EQ(Sorvane({"restore", "Doom", "--if-newer", "--archive", "x.zip"}).code, 2);
}

// Another computer took this computer's save, undid that, played on and backed up: its archive
// does not hold this computer's progress, and a launcher's "restore --if-newer" must not take it.
TEST_F(CliTest, RestoreIfNewerRefusesASaveMadeAfterTheOtherComputerUndidTakingOurs) {
  AddGame("Doom", "doom.exe", "B's progress");
  ASSERT_EQ(Sorvane({"backup", "Doom"}).code, 0);

  AppState a;
  a.ComputerTag = QStringLiteral("otro-1234");
  a.Config.DataFolder = env.Path("other/data");
  a.Config.CloudFolder = cloud;
  RGameList game;
  game.Name = "Doom";
  game.Process = "doom.exe";
  game.SaveFolder = env.Path("other/saves/doom.exe");
  TempEnv::WriteFile(game.SaveFolder + "/slot1.sav", "A's own");
  a.GameList.append(game);
  const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
  env.SetEnv("XDG_STATE_HOME", env.Path("other/state"));  // A's safety copies are A's own
  FileCloudArchives(a, ListCloudArchives(cloud));
  ASSERT_EQ(a.GameList[0].Backups.size(), 1);
  DoRestoreGame(a, 0, 0);
  struct Yes : UserPrompts {
    bool AskYesNo(const QString&, const QString&) override { return true; }
    bool AskYesNoDefaultNo(const QString&, const QString&) override { return true; }
    int AskChoice(const QString&, const QString&, const QStringList&, int, int) override { return -1; }
    void ShowError(const QString&, const QString&) override {}
    void ShowMessage(const QString&, const QString&, TMsgKind) override {}
    void RequestShutdown() override {}
  } yes;
  UndoLastRestore(a, yes);
  ASSERT_EQ(TempEnv::ReadFile(game.SaveFolder + "/slot1.sav"), "A's own");
  TempEnv::WriteFile(game.SaveFolder + "/slot1.sav", "A's progress");
  BackupGame(a, 0);
  env.SetEnv("XDG_STATE_HOME", QString::fromLocal8Bit(stateHome));

  const Ran r = Sorvane({"restore", "Doom", "--if-newer", "--yes"});
  EXPECT_EQ(r.code, 3) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(Save("doom.exe"), "B's progress");
  EXPECT_EQ(Listed("Doom")["state"].toString(), "diverged");
}

TEST_F(CliTest, RestoreOfAnArchiveThatIsNotThereIsAUsageError) {
  AddGame("Doom", "doom.exe");
  const QString archive = BackupElsewhere("doom.exe", "theirs");
  const Ran r = Sorvane({"restore", "Doom", "--archive", "SVA-doom.exe-nope.zip", "--yes"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.contains(archive)) << "the game's archives are listed";
  EXPECT_EQ(Save("doom.exe"), "mine");
}

TEST_F(CliTest, GameIsNamedByNameOrProcessAndOtherwiseCandidatesAreListed) {
  AddGame("Doom", "doom.exe");
  AddGame("Doom II", "doom2.exe");
  AddGame("doom2.exe", "other.exe");
  struct Case {
    QString given;
    int code;
    QStringList listed, notListed;  // candidates named, or not, on standard error
  } cases[] = {
      {"DOOM", 0, {}, {}},
      {"DOOM.EXE", 0, {}, {}},
      {"doom ii", 0, {}, {}},
      {"doom2.exe", 2, {"Doom II (doom2.exe)", "doom2.exe (other.exe)"}, {"Doom (doom.exe)"}},
      {"hexen", 2, {"Doom (doom.exe)", "Doom II (doom2.exe)", "doom2.exe (other.exe)"}, {}},
      {"II", 2, {"Doom II (doom2.exe)"}, {"Doom (doom.exe)", "other.exe"}},
  };
  for (const Case& c : cases) {
    const Ran r = Sorvane({"disable", c.given});
    EXPECT_EQ(r.code, c.code) << c.given.toStdString();
    for (const QString& l : c.listed) EXPECT_TRUE(r.err.contains(l)) << c.given.toStdString() << ": " << r.err.toStdString();
    for (const QString& l : c.notListed)
      EXPECT_FALSE(r.err.contains(l)) << c.given.toStdString() << ": " << r.err.toStdString();
  }
  // Only the unambiguous ones changed anything.
  const TGameList games = StoredGames();
  EXPECT_FALSE(games[0].Enabled);
  EXPECT_FALSE(games[1].Enabled);
  EXPECT_TRUE(games[2].Enabled);
}

TEST_F(CliTest, AddKeepsTheWizardsRules) {
  AddGame("Doom", "doom.exe");
  TempEnv::WriteFile(env.Path("afile"), "x");
  QDir().mkpath(env.Path("saves/new"));
  QDir().mkpath(env.Path("saves/doom.exe/inner"));
  QFile::link(env.Path("saves/doom.exe/inner"), env.Path("saves/link"));
  // --yes everywhere but where the missing folder is the point: only the rule may refuse.
  const QStringList yes{"--yes"};
  struct Case {
    QString name, process, folder;
    QStringList extra;
    int code;
    QString said;  // part of the refusal
  } cases[] = {
      {"Doom again", "DOOM.exe", env.Path("saves/new"), yes, 3, "Doom"},  // the process is taken
      {"doom", "doom3.exe", env.Path("saves/new"), yes, 3, "Doom"},       // so is the name
      {"Cloud", "c.exe", cloud, yes, 3, cloud},                           // the cloud folder
      {"Inside", "i.exe", env.Path("saves/doom.exe/sub"), yes, 3, "saves/doom.exe"},  // another game's folder
      {"Home", "h.exe", "~", yes, 3, env.Home()},
      {"File", "f.exe", env.Path("afile"), yes, 3, env.Path("afile")},
      {"Relative", "r.exe", "relative/saves", yes, 2, "relative/saves"},
      {"Settings", "s.exe", env.ConfigHome() + "/Sorvane/x", yes, 3, "Sorvane"},  // Sorvane's own
      {"Copies", "k.exe", env.Path("home/.local/state/Sorvane"), yes, 3, "Sorvane"},
      {"System", "y.exe", "/etc", yes, 3, "/etc"},
      {"Shm", "z.exe", "/dev/shm/saves", yes, 3, "/dev"},
      // Through a link and "..": beside the link's target, inside another game's folder (not the
      // "saves/new" the text would give).
      {"Beside", "b.exe", env.Path("saves/link/../new"), yes, 3, "Doom"},
      {"Missing", "m.exe", env.Path("saves/missing"), {}, 3, "--yes"},  // not created without --yes
      {"", "e.exe", env.Path("saves/e"), yes, 2, "--name"},
  };
  for (const Case& c : cases) {
    const Ran r = Sorvane(QStringList{"add", "--name", c.name, "--process", c.process, "--save-folder", c.folder} + c.extra);
    EXPECT_EQ(r.code, c.code) << c.name.toStdString() << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.said)) << c.name.toStdString() << ": " << r.err.toStdString();
  }
  EXPECT_EQ(StoredGames().size(), 1);
  EXPECT_FALSE(QFileInfo::exists(env.Path("saves/missing")));

  const Ran made = Sorvane({"add", "--name", "Hexen", "--process", "hexen.exe", "--save-folder", "~/hexen", "--yes"});
  EXPECT_EQ(made.code, 0) << made.err.toStdString();
  ASSERT_EQ(StoredGames().size(), 2);
  EXPECT_EQ(StoredGames()[1].SaveFolder, env.Home() + "/hexen");
  EXPECT_TRUE(QFileInfo(env.Home() + "/hexen").isDir());
  EXPECT_EQ(Sorvane({"remove", "hexen.exe"}).code, 0);
  EXPECT_EQ(StoredGames().size(), 1);
}

// Without a home folder or $XDG_CONFIG_HOME there is nowhere for the settings and the list: the
// program says so and writes nothing (it would otherwise use "/Sorvane").
TEST_F(CliTest, WithoutAHomeOrAConfigFolderTheProgramSaysSoAndWritesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as an account that has no home folder";
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  if (setpriv.isEmpty()) GTEST_SKIP() << "needs setpriv (util-linux)";
  const QString add = env.Path("nohome-add");
  QProcess p;
  QProcessEnvironment e;
  e.insert("LANG", "C");
  e.insert("PATH", "/usr/bin:/bin");
  p.setProcessEnvironment(e);
  p.setWorkingDirectory("/");
  // An account number that no user has: no home to fall back to.
  p.start(setpriv, {"--reuid=54321", "--regid=54321", "--clear-groups", SORVANE_BIN_DIR "/sorvane", "add",
                    "--name", "G", "--process", "g.exe", "--save-folder", "/tmp/nohome-g", "--yes"});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("HOME") && err.contains("XDG_CONFIG_HOME")) << err.toStdString();
  EXPECT_FALSE(QFileInfo::exists("/Sorvane"));
  EXPECT_FALSE(QFileInfo::exists("/tmp/nohome-g"));
}

TEST_F(CliTest, AddsFromTheCommandLineAndTheTrayProgramAtOnceAllStay) {
  AddGame("Doom", "doom.exe");
  // The tray program read the list before the commands started, and saves after each game it adds.
  AppState tray;
  tray.Config = here.Config;
  LoadGameList(tray);
  std::vector<std::unique_ptr<QProcess>> adds;
  QStringList expected{"Doom"};
  for (int i = 0; i < 4; ++i) {
    const QString name = QStringLiteral("Cli%1").arg(i);
    QDir().mkpath(env.Path("saves/" + name));
    auto& p = adds.emplace_back(std::make_unique<QProcess>());
    p->start(QStringLiteral(SORVANE_BIN_DIR "/sorvane"),
             {"add", "--name", name, "--process", name + ".exe", "--save-folder", env.Path("saves/" + name)});
    expected.append(name);
  }
  for (int i = 0; i < 4; ++i) {
    RGameList game;
    game.Name = QStringLiteral("Tray%1").arg(i);
    game.Process = game.Name + ".exe";
    game.SaveFolder = env.Path("saves/" + game.Name);
    tray.GameList.append(game);
    SaveGameList(tray);
    expected.append(game.Name);
  }
  for (auto& p : adds) {
    EXPECT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  QStringList stored;
  for (const RGameList& g : StoredGames()) stored.append(g.Name);
  stored.sort();
  expected.sort();
  EXPECT_EQ(stored, expected);
}

TEST_F(CliTest, CommandLineMistakesAreUsageErrors) {
  struct Case {
    QStringList args;
    int code;
  } cases[] = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"list", "--frob"}, 2},
      {{"backup"}, 2},
      {{"backup", "Doom", "--all"}, 2},
      {{"restore"}, 2},
      {{"list", "--help"}, 0},
      {{"--help"}, 0},
  };
  AddGame("Doom", "doom.exe");
  for (const Case& c : cases) EXPECT_EQ(Sorvane(c.args).code, c.code) << c.args.join(u' ').toStdString();
  EXPECT_TRUE(Sorvane({"restore", "--help"}).out.contains("sorvane restore GAME"));
}
TEST_F(CliTest, WrapWaitsForWhatTheGameLeftRunningThenBacksUpAndGivesTheGamesCode) {
  AddGame("Doom", "doom.exe");
  const QString folder = env.Path("saves/doom.exe");
  // A launcher that ends at once and leaves the game writing its save a moment later.
  const Ran r = Sorvane({"wrap", "--game", "Doom", "--", "sh", "-c",
                         "(sleep 1; echo late > \"$0/slot1.sav\") & exit 7", folder});
  EXPECT_EQ(r.code, 7) << r.err.toStdString();
  EXPECT_EQ(Save("doom.exe"), "late\n");
  EXPECT_EQ(QDir(cloud).entryList(QDir::Files).size(), 1);
  const std::optional<QString> digest = SaveFolderDigest(folder);
  ASSERT_TRUE(digest);
  EXPECT_EQ(StoredGames().first().LastDigest, *digest) << "the backup holds the late save";
}

TEST_F(CliTest, WrapRestoresTheNewerSaveFirstAsItsModeSays) {
  struct Case {
    QStringList options;
    int code;
    QString saw;  // what the game found in its save folder; empty: it never ran
  } cases[] = {
      {{"--restore", "always"}, 0, "theirs"},
      {{"--restore", "never"}, 0, "none"},
      {{}, 3, ""},  // ask, with no terminal to ask on
      {{"--yes"}, 0, "theirs"},
  };
  for (const Case& c : cases) {
    QDir(cloud).removeRecursively();
    QDir().mkpath(cloud);
    here.GameList.clear();
    // A fresh list: a save keeps the later backup the previous case left in the file.
    QFile::remove(GameListFilePath(here.Config));
    AddGame("Doom", "doom.exe");
    QFile::remove(env.Path("saves/doom.exe/slot1.sav"));  // nothing saved here yet
    BackupElsewhere("doom.exe", "theirs");
    const Ran r = Sorvane(QStringList{"wrap", "--game", "doom"} + c.options +
                          QStringList{"--", "sh", "-c", "cat \"$0/slot1.sav\" 2>/dev/null || echo none",
                                      env.Path("saves/doom.exe")});
    EXPECT_EQ(r.code, c.code) << c.options.join(u' ').toStdString() << ": " << r.err.toStdString();
    if (c.saw.isEmpty())
      EXPECT_FALSE(r.out.contains("none") || r.out.contains("theirs")) << r.out.toStdString();
    else
      EXPECT_TRUE(r.out.contains(c.saw)) << c.options.join(u' ').toStdString() << ": " << r.out.toStdString();
  }
}

// A launcher gives no terminal: on a display the question comes as a window, answered here with
// real key presses through the X server.
TEST_F(CliTest, WrapWithoutATerminalAsksInAWindowOnTheDisplay) {
  // An X server of this test's own. Servers started by tests running beside this one can race it
  // for a display number; the one that loses ends, and a display is only taken once its own server
  // is seen to stay.
  QProcess xvfb;
  QString display;
  for (int tries = 0; tries < 5 && display.isEmpty(); ++tries) {
    // -noreset: no server reset each time its last client (xdotool) leaves, which could fail the
    // question window connecting at that moment.
    xvfb.start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(10000)) continue;
    const QString number = QString::fromUtf8(xvfb.readLine()).trimmed();
    if (!xvfb.waitForFinished(500) && xvfb.state() == QProcess::Running) display = ":" + number;
  }
  if (display.isEmpty()) GTEST_SKIP() << "Xvfb cannot start";
  const auto xdotool = [&](const QStringList& args) {
    QProcess x;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", display);
    x.setProcessEnvironment(e);
    x.start("xdotool", args);
    EXPECT_TRUE(x.waitForFinished(20000)) << args.join(u' ').toStdString();
    return QString::fromUtf8(x.readAllStandardOutput()).section(u'\n', 0, 0);
  };
  const auto questionWindow = [&] {
    return xdotool({"search", "--onlyvisible", "--classname", "sorvane-question"});
  };
  // Waits for the question window, presses the key once it can take keys, and waits for it to go.
  const auto answer = [&](const char* key, QProcess& wrap) {
    QString window;
    for (int tries = 0; tries < 200 && window.isEmpty(); ++tries) {
      if (tries > 0) QThread::msleep(100);
      window = questionWindow();
    }
    ASSERT_FALSE(window.isEmpty()) << "no question window; sorvane said: "
                                   << wrap.readAllStandardError().toStdString();
    // Keys reach a question raised by a launcher only after its first second.
    QThread::msleep(1300);
    xdotool({"windowfocus", "--sync", window, "key", key});
    for (int tries = 0; tries < 100 && !questionWindow().isEmpty(); ++tries) QThread::msleep(100);
  };
  const struct {
    QStringList keys;
    QString saw;
    int archives;
  } cases[] = {
      // Enter takes the newer save; the backup after it needs no question, and finds the session
      // changed nothing of what it took: no second archive.
      {{"Return"}, "theirs", 1},
      // Escape starts the game on this computer's own save, and its backup would split the saves:
      // a second question, declined too, keeps the cloud as it was.
      {{"Escape", "Escape"}, "none", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.first().toStdString());
    QDir(cloud).removeRecursively();
    QDir().mkpath(cloud);
    here.GameList.clear();
    QFile::remove(GameListFilePath(here.Config));
    // A process name of its own: a game of another test running meanwhile would hold the backup.
    AddGame("Doom", "askwrap.exe");
    QFile::remove(env.Path("saves/askwrap.exe/slot1.sav"));
    BackupElsewhere("askwrap.exe", "theirs");
    QProcess wrap;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("LANG", "C");
    e.insert("DISPLAY", display);
    e.remove("QT_QPA_PLATFORM");
    wrap.setProcessEnvironment(e);
    wrap.start(QStringLiteral(SORVANE_BIN_DIR "/sorvane"),
               {"wrap", "--game", "Doom", "--", "sh", "-c", "cat \"$0/slot1.sav\" 2>/dev/null || echo none",
                env.Path("saves/askwrap.exe")});
    wrap.closeWriteChannel();
    for (const QString& key : c.keys) answer(key.toUtf8().constData(), wrap);
    ASSERT_TRUE(wrap.waitForFinished(60000));
    EXPECT_EQ(wrap.exitCode(), 0) << wrap.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(wrap.readAllStandardOutput()).startsWith(c.saw));
    EXPECT_EQ(QDir(cloud).entryList(QDir::Files).size(), c.archives);
  }
  xvfb.terminate();
  xvfb.waitForFinished();
}

TEST_F(CliTest, WrapHoldsTheGamesMarkerWhileTheGameRuns) {
  AddGame("Doom", "doom.exe");
  const QString marker = WrapMarkerPath(here.Config, "doom.exe");
  // flock(1) opens the marker anew: it finds it locked only while the wrap holds it.
  const QStringList probe{"sh", "-c", "flock -n \"$0\" true && echo free || echo held", marker};
  const Ran r = Sorvane(QStringList{"wrap", "--game", "doom", "--restore", "never", "--"} + probe);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("held")) << r.out.toStdString();
  EXPECT_FALSE(WrappedElsewhere(here.Config, "doom.exe"));  // let go when the wrap ends
}

TEST_F(CliTest, WrapWithoutGameFindsItByTheCommandsWordsOrTheProcessesItStarts) {
  // A process name of its own: tests running beside this one must not see its game run. The
  // command is given the folder above the save folder, which is named after the process.
  const QString saves = env.Path("saves");
  struct Case {
    const char* what;
    QStringList command;
    bool theirsInCloud;
    int code;
    bool backedUp;
    QString saw;  // what the game found in its save folder before it wrote "played"
  } cases[] = {
      // Proton and Wine are given the game's executable: the newer save is taken before it starts.
      {"a word names the game", {"sh", "-c", "cd \"$0/hexenwrap.exe\"; cat slot1.sav; echo played > slot1.sav", saves,
        "C:\\Games\\Hexen\\hexenwrap.exe"}, true, 0, true, "theirs"},
      // A launcher that starts the game under its own name and ends at once: found while it runs.
      {"a started process is the game",
       {"bash", "-c", "cd \"$0/hexenwrap.exe\"; (exec -a hexenwrap.exe sh -c 'sleep 1; cat slot1.sav; echo played > slot1.sav') & exit 5",
        saves}, false, 5, true, "mine"},
      {"no game runs", {"sh", "-c", "exit 4"}, false, 4, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(cloud).removeRecursively();
    QDir().mkpath(cloud);
    here.GameList.clear();
    QFile::remove(GameListFilePath(here.Config));
    AddGame("Hexen", "hexenwrap.exe");
    if (c.theirsInCloud) {
      QFile::remove(env.Path("saves/hexenwrap.exe/slot1.sav"));  // nothing saved here yet
      BackupElsewhere("hexenwrap.exe", "theirs");
    }
    const Ran r = Sorvane(QStringList{"wrap", "--restore", "always", "--"} + c.command);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_TRUE(c.saw.isEmpty() ? r.out.isEmpty() : r.out.startsWith(c.saw)) << r.out.toStdString();
    EXPECT_EQ(QDir(cloud).entryList(QDir::Files).size(), qsizetype(c.theirsInCloud) + qsizetype(c.backedUp))
        << r.err.toStdString();
    if (c.backedUp) EXPECT_EQ(Save("hexenwrap.exe"), "played\n");
    if (!c.backedUp) EXPECT_TRUE(r.err.contains("--game")) << r.err.toStdString();
  }
}

TEST_F(CliTest, AGameEndedByASignalIsSaidAndStillBackedUp) {
  AddGame("Doom", "doom.exe");
  const Ran r = Sorvane({"wrap", "--game", "Doom", "--", "sh", "-c", "kill -KILL $$"});
  EXPECT_EQ(r.code, 128 + 9);
  EXPECT_TRUE(r.err.contains("SIGKILL")) << r.err.toStdString();
  EXPECT_EQ(QDir(cloud).entryList(QDir::Files).size(), 1);
}

TEST_F(CliTest, WrapNeedsAGameAndACommand) {
  AddGame("Doom", "doom.exe");
  EXPECT_EQ(Sorvane({"wrap", "--game", "Doom"}).code, 2);
  EXPECT_EQ(Sorvane({"wrap", "--game", "Doom", "--restore", "sometimes", "--", "true"}).code, 2);
  EXPECT_EQ(Sorvane({"wrap", "--game", "Doom", "--", "/nonexistent/program"}).code, 127);
}

TEST_F(CliTest, BashCompletionOffersCommandsOptionsAndGames) {
  AddGame("Doom (1993)", "doom.exe");
  AddGame("Quake", "quake.exe");
  const auto complete = [](const QStringList& words) {
    QProcess bash;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("PATH", QStringLiteral(SORVANE_BIN_DIR ":") + e.value("PATH"));
    e.insert("LANG", "C");
    bash.setProcessEnvironment(e);
    bash.start("bash", QStringList{"-c",
                        "source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _sorvane; "
                        "printf '%s\\n' \"${COMPREPLY[@]}\"",
                        QStringLiteral(SORVANE_SOURCE_DIR "/packaging/linux/sorvane.bash-completion")} +
                           words);
    EXPECT_TRUE(bash.waitForFinished(60000));
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
  };
  EXPECT_EQ(complete({"sorvane", "dis"}), QStringList{"disable"});
  EXPECT_EQ(complete({"sorvane", "restore", "--"}), (QStringList{"--archive", "--help", "--if-newer", "--yes"}));
  EXPECT_EQ(complete({"sorvane", "enable", ""}), (QStringList{"doom.exe", "quake.exe"}));
  EXPECT_EQ(complete({"sorvane", "backup", "q"}), QStringList{"quake.exe"});
  // Every command the usage names is offered.
  const Ran usage = Sorvane({"--help"});
  const QStringList offered = complete({"sorvane", ""});
  static const QRegularExpression commandLine(QStringLiteral(R"(^  ([a-z]+)[ ,])"),
                                              QRegularExpression::MultilineOption);
  int commands = 0;
  for (auto it = commandLine.globalMatch(usage.out); it.hasNext(); ++commands) {
    const QString command = it.next().captured(1);
    EXPECT_TRUE(offered.contains(command)) << command.toStdString();
  }
  EXPECT_GE(commands, 8) << usage.out.toStdString();
  EXPECT_EQ(complete({"sorvane", "wrap", "--re"}), QStringList{"--restore"});
  EXPECT_EQ(complete({"sorvane", "wrap", "--restore", "a"}), (QStringList{"always", "ask"}));
  EXPECT_EQ(complete({"sorvane", "wrap", "--game", "d"}), QStringList{"doom.exe"});
  EXPECT_TRUE(complete({"sorvane", "wrap", "--yes", "--", "bas"}).contains("bash"));
}
}  // namespace
