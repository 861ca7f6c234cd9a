// Saves travel between two computers that share a cloud folder: each has its own data folder,
// game list and save folder; a real process plays the game on the first.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "common/archivename.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/gameliststore.h"
#include "engine/processmonitor.h"

TEST(TwoComputers, AGameEndedOnOneIsOfferedAndRestoredOnTheOtherOnce) {
  TempEnv env;
  const QString cloud = env.Path("cloud");
  const QString exe = FakeGame::UniqueExeName("fakegame");
  Computer a(env.Path("a/data"), cloud), b(env.Path("b/data"), cloud);
  a.AddGame("Fake Game", exe, env.Path("a/saves"));
  b.AddGame("Fake Game", exe, env.Path("b/saves"));
  SaveGameList(a.State);
  SaveGameList(b.State);
  TempEnv::WriteFile(env.Path("b/saves/old.sav"), "B's stale save");

  // A plays: the game starts, writes its saves and ends.
  {
    FakeGame game(env.Path("a/bin"), exe);
    EXPECT_EQ(CheckRunning(a.State), "\"Fake Game\"");
    TempEnv::WriteFile(env.Path("a/saves/slot1.sav"), "level 7");
    TempEnv::WriteFile(env.Path("a/saves/profiles/hero.sav"), QByteArray(50000, 'h'));
    game.Stop();
  }
  CheckRunning(a.State);
  const QStringList archives = ListCloudArchives(cloud);
  ASSERT_EQ(archives.size(), 1);
  EXPECT_EQ(QProcess::execute("unzip", {"-tqq", cloud + u'/' + archives[0]}), 0);

  // B, started afresh from its own game list, sweeps and is asked once: its own stale save was never
  // backed up, so it is asked which save to go on with, and takes A's (B's own goes to the cloud
  // folder first).
  b.State.GameList.clear();
  LoadGameList(b.State);
  ScriptedPrompts prompts;
  prompts.answer = [](const QString&, const QString&) { return true; };
  prompts.choose = [](const QString&, const QStringList&) { return 1; };
  CheckCloudFolder(b.State, prompts);
  ASSERT_EQ(prompts.asked.size(), 1);
  EXPECT_TRUE(prompts.asked[0].text.contains("\"Fake Game\""));

  // The same files with the same bytes (file modes and times are the archive's business).
  auto contentsOnly = [](QMap<QString, QByteArray> snap) {
    for (auto& v : snap)
      v = v.startsWith("file") ? "file\n" + v.mid(v.indexOf('\n') + 1) : v.left(v.indexOf(' '));
    return snap;
  };
  EXPECT_EQ(contentsOnly(SnapshotFolder(env.Path("b/saves"))),
            contentsOnly(SnapshotFolder(env.Path("a/saves"))));
  EXPECT_EQ(ListCloudArchives(cloud).size(), 2);  // A's, and B's stale save set aside

  // Not asked again, not by the next sweep and not after a restart of either computer.
  CheckCloudFolder(b.State, prompts);
  b.State.GameList.clear();
  LoadGameList(b.State);
  CheckCloudFolder(b.State, prompts);
  a.State.GameList.clear();
  LoadGameList(a.State);
  CheckCloudFolder(a.State, prompts);
  EXPECT_EQ(prompts.asked.size(), 1);
}

TEST(TwoComputers, WithBsClockAnHourBehindEachSideIsOfferedTheOthersNewerState) {
  TempEnv env;
  const QString cloud = env.Path("cloud");
  Computer a(env.Path("a/data"), cloud), b(env.Path("b/data"), cloud);
  a.AddGame("Game", "game.exe", env.Path("a/saves"));
  b.AddGame("Game", "game.exe", env.Path("b/saves"));
  ScriptedPrompts askA, askB;
  askA.answer = askB.answer = [](const QString&, const QString&) { return true; };
  const auto playOn = [](Computer& pc, const QString& save, TDateTime clock, const QByteArray& state) {
    SetClockForTesting([clock] { return clock; });
    TempEnv::WriteFile(save + "/slot.sav", state);
    BackupGame(pc.State, 0);
  };

  // A plays and ends at 12:30; B, whose clock reads 11:40, restores that state.
  playOn(a, env.Path("a/saves"), At(2024, 1, 15, 12, 30, 20), "A at 12:30");
  SetClockForTesting([] { return At(2024, 1, 15, 11, 40); });
  CheckCloudFolder(b.State, askB);
  ASSERT_EQ(askB.asked.size(), 1);
  EXPECT_EQ(TempEnv::ReadFile(env.Path("b/saves/slot.sav")), "A at 12:30");

  // B plays on until 11:55 by its clock: its archive is stamped earlier than A's, yet its record
  // says it descends from A's.
  playOn(b, env.Path("b/saves"), At(2024, 1, 15, 11, 55), "B after A");

  // A is offered B's progress; B is not offered A's older state again, also after a restart.
  SetClockForTesting([] { return At(2024, 1, 15, 13, 0); });
  CheckCloudFolder(a.State, askA);
  EXPECT_EQ(askA.asked.size(), 1);
  EXPECT_EQ(TempEnv::ReadFile(env.Path("a/saves/slot.sav")), "B after A");
  SetClockForTesting([] { return At(2024, 1, 15, 12, 0); });
  b.State.GameList.clear();
  LoadGameList(b.State);
  CheckCloudFolder(b.State, askB);
  SetClockForTesting({});
  EXPECT_EQ(askB.asked.size(), 1);
  EXPECT_EQ(TempEnv::ReadFile(env.Path("b/saves/slot.sav")), "B after A");
}
