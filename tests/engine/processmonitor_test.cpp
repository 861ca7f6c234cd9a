/*
 * Polls for running games by calling CheckRunning directly, against processes that FakeGame starts
 * and stops, and checks which games get marked, when a save folder is archived and what text comes
 * back. A test sets the clock, changes the processes and polls again; a backup shows up as a file
 * in the cloud folder named after the process and the time of the poll. The marks live in the game
 * list between polls, so the order of starts, stops and polls decides the outcome. The last two
 * tests need no process and check the wrap marker's path and the text for running games.
 */
#include "engine/processmonitor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "common/archivename.h"
#include "common/errors.h"
#include "engine/enginetestsupport.h"
#include "engine/wrapmarker.h"
#include "platform/filelock.h"

namespace {
class MonitorTest : public TempEnvTest {
 protected:
  void SetUp() override {
    // The lambda reads now at every call, so a test moves time just by assigning it. It holds
    // this, which is why TearDown has to take it out before the fixture is destroyed.
    SetClockForTesting([this] { return now; });
  }
  void TearDown() override { SetClockForTesting({}); }
  bool ArchiveAt(const QString& process, TDateTime t) {
    return QFileInfo::exists(cloud + u'/' + BackupFileName(process, t));
  }
  // Counts files whatever their names, so it also catches a backup made under an unexpected
  // process or time. A cloud folder that does not exist counts as 0.
  qsizetype ArchiveCount() { return QDir(cloud).entryList(QDir::Files).size(); }

  TDateTime now = At(2024, 1, 15, 12, 30);
  QString cloud = env.Path("cloud");
  QString bin = env.Path("bin");
  // Initialised from cloud, which therefore has to stay declared above it.
  Computer pc{env.Path("data"), cloud};
};
}  // namespace

TEST_F(MonitorTest, AGameIsBackedUpOnceAtThePollThatMissesIt) {
  const QString exe = FakeGame::UniqueExeName("fakegame");
  TempEnv::WriteFile(env.Path("saves/a.sav"), "progress");
  pc.AddGame("Fake Game", exe, env.Path("saves"));
  FakeGame game(bin, exe);

  EXPECT_EQ(CheckRunning(pc.State), "\"Fake Game\"");
  now = At(2024, 1, 15, 12, 31);
  EXPECT_EQ(CheckRunning(pc.State), "\"Fake Game\"");
  EXPECT_EQ(ArchiveCount(), 0);

  game.Stop();
  now = At(2024, 1, 15, 12, 32);
  EXPECT_EQ(CheckRunning(pc.State), "Ninguno");
  // The archive carries the time of the poll that missed the game, 12:32, not 12:31 when it was
  // last seen.
  EXPECT_TRUE(ArchiveAt(exe, At(2024, 1, 15, 12, 32)));
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, At(2024, 1, 15, 12, 32));

  // The clock moves on so that a second backup would get a name of its own and raise the count to
  // 2, rather than land on the first archive.
  now = At(2024, 1, 15, 12, 33);
  CheckRunning(pc.State);
  EXPECT_EQ(ArchiveCount(), 1);
}

TEST_F(MonitorTest, TheTransitionTable) {
  // One running process against games that differ in how they name it and in their flags.
  const QString exe = FakeGame::UniqueExeName("fakegame");
  FakeGame game(bin, exe);
  struct Case {
    QString process;
    bool enabled, runningBefore, runningAfter;
  } cases[] = {
      {exe, true, false, true},                   // found, enabled
      {exe.toUpper(), true, true, true},          // letter case does not matter
      {exe, false, true, false},                  // disabled while running: unmarked, no backup
      {exe, false, false, false},                 // disabled: never marked
      {"C:\\Games\\" + exe, true, false, false},  // a folder never matches
      {bin + u'/' + exe, true, false, false},
      {exe.chopped(4), true, false, false},  // the whole name is needed
      {"absent.exe", true, false, false},    // not running, not marked: nothing
  };
  for (const Case& c : cases) {  // one game per list: one process name belongs to one game
    pc.State.GameList.clear();
    RGameList& g = pc.AddGame(c.process, c.process, env.Path("saves"));
    g.Enabled = c.enabled;
    g.Running = c.runningBefore;
    CheckRunning(pc.State);
    EXPECT_EQ(pc.State.GameList[0].Running, c.runningAfter) << c.process.toStdString();
  }
  // Covers every case at once, above all the disabled game whose mark goes from true to false:
  // losing the mark must not archive anything there.
  EXPECT_EQ(ArchiveCount(), 0);
}

TEST_F(MonitorTest, AWindowsGameUnderWineIsFoundByItsExeName) {
  const QString exe = FakeGame::UniqueExeName("game");
  QDir().mkpath(env.Path("saves"));
  pc.AddGame("Windows Game", exe, env.Path("saves"));
  // The loader's name differs from exe, so the match has to come from the last part of the Windows
  // path.
  FakeGame game(bin, "wine-loader-copy", "C:\\Games\\Foo\\" + exe);
  EXPECT_EQ(CheckRunning(pc.State), "\"Windows Game\"");
  game.Stop();
  CheckRunning(pc.State);
  EXPECT_TRUE(ArchiveAt(exe, now));
}

TEST_F(MonitorTest, OfGamesSharingAProcessOnlyTheFirstIsMarkedAndBackedUp) {
  const QString exe = FakeGame::UniqueExeName("fakegame");
  for (const char* folder : {"saves/a", "saves/b"}) QDir().mkpath(env.Path(folder));
  pc.AddGame("A", exe, env.Path("saves/a"));
  pc.AddGame("Other", "absent.exe", env.Path("saves/o"));
  pc.AddGame("B", exe, env.Path("saves/b"));
  FakeGame game(bin, exe);
  // B's folder would otherwise be packed into A's archives.
  EXPECT_EQ(CheckRunning(pc.State), "\"A\"");
  game.Stop();
  CheckRunning(pc.State);
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, now);
  // B was never marked, so the end of the shared process is no reason to back it up.
  EXPECT_DOUBLE_EQ(pc.State.GameList[2].LastSave, 0.0);
  EXPECT_DOUBLE_EQ(pc.State.GameList[1].LastSave, 0.0);
}

TEST_F(MonitorTest, AFailedBackupEndsThePollAtThatGame) {
  const QString exe = FakeGame::UniqueExeName("fakegame");
  for (const char* folder : {"saves/a", "saves/b"}) QDir().mkpath(env.Path(folder));
  // No such processes exist; marking both games by hand makes the next poll take them for games
  // that have just ended.
  pc.AddGame("A", "gone-a.exe", env.Path("saves/a")).Running = true;
  pc.AddGame("B", "gone-b.exe", env.Path("saves/b")).Running = true;
  pc.AddGame("C", exe, env.Path("saves/c"));
  FakeGame game(bin, exe);
  pc.State.Config.CloudFolder = env.Path("no/such/cloud");

  // The exception leaves the poll at A, after A's mark was cleared and before B and C are looked
  // at, so C stays unmarked although its process runs.
  EXPECT_THROW(CheckRunning(pc.State), EFileError);
  EXPECT_FALSE(pc.State.GameList[0].Running);  // not retried at every poll
  EXPECT_TRUE(pc.State.GameList[1].Running);   // waits for the next poll
  EXPECT_FALSE(pc.State.GameList[2].Running);

  pc.State.Config.CloudFolder = cloud;
  // With the cloud folder back, one poll does the rest: B, still marked, is archived, and C is
  // marked. A lost its mark in the failed poll, so it gets no archive.
  EXPECT_EQ(CheckRunning(pc.State), "\"C\"");
  EXPECT_TRUE(ArchiveAt("gone-b.exe", now));
  EXPECT_FALSE(ArchiveAt("gone-a.exe", now));
}

TEST_F(MonitorTest, AGameThatAWrapRunsIsLeftToIt) {
  const QString exe = FakeGame::UniqueExeName("fakegame");
  TempEnv::WriteFile(env.Path("saves/a.sav"), "progress");
  pc.AddGame("Fake Game", exe, env.Path("saves"));
  QDir().mkpath(pc.State.Config.DataFolder);
  // Built from the upper-case name while the game is listed under exe; both must lead to the same
  // lock file, or the poll would not notice the wrap.
  const std::string marker = QFile::encodeName(WrapMarkerPath(pc.State.Config, exe.toUpper())).toStdString();
  FakeGame game(bin, exe);
  {
    // Another descriptor, as the wrap's own process would hold it; named in other letter case.
    const platform::FileLock wrap(marker, false);
    ASSERT_TRUE(wrap.Held());
    EXPECT_TRUE(WrappedElsewhere(pc.State.Config, exe));
    EXPECT_EQ(CheckRunning(pc.State), "Ninguno");
    EXPECT_FALSE(pc.State.GameList[0].Running);
    // Marked running before the wrap began: still left to the wrap, with no backup of its own.
    pc.State.GameList[0].Running = true;
    game.Stop();
    CheckRunning(pc.State);
    EXPECT_FALSE(pc.State.GameList[0].Running);
    EXPECT_EQ(ArchiveCount(), 0);
  }
  // The wrap has ended: the next session is the tray's again.
  EXPECT_FALSE(WrappedElsewhere(pc.State.Config, exe));
  FakeGame again(bin, exe);
  EXPECT_EQ(CheckRunning(pc.State), "\"Fake Game\"");
  again.Stop();
  CheckRunning(pc.State);
  // The one archive comes from the second session; the first ended while the lock was held.
  EXPECT_EQ(ArchiveCount(), 1);
}

TEST(WrapMarker, NamesTheProcessCaseFoldedAndEncodedInTheDataFolder) {
  RConfig config;
  EXPECT_EQ(WrapMarkerPath(config, "doom.exe"), QString());
  config.DataFolder = "/data";
  EXPECT_EQ(WrapMarkerPath(config, "Doom.EXE"), "/data/SorvaneWrap-doom.exe.lock");
  // Slashes become %2F, so a process name cannot lead out of the data folder, and % itself becomes
  // %25, so a name that already contains "%2F" does not collide with one containing a slash.
  EXPECT_EQ(WrapMarkerPath(config, "../x y/%"), "/data/SorvaneWrap-..%2Fx%20y%2F%25.lock");
}

TEST(ShowRunningGames, QuotesTheRunningNamesOrSaysNone) {
  AppState state;
  EXPECT_EQ(ShowRunningGames(state), "Ninguno");
  for (const char* name : {"A", "Idle", "B, the second"}) {
    RGameList g;
    g.Name = name;
    g.Running = QByteArray(name) != "Idle";
    state.GameList.append(g);
  }
  // Names are joined by a bare comma; the quotes keep a name with a comma in it recognisable as
  // one game.
  EXPECT_EQ(ShowRunningGames(state), "\"A\",\"B, the second\"");
}
