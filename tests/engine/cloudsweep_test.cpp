#include "engine/cloudsweep.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "common/archivename.h"
#include "engine/backup.h"
#include "engine/enginetestsupport.h"
#include "engine/restore.h"

namespace {
class SweepTest : public TempEnvTest {
 protected:
  void Put(const QString& name, const QByteArray& data = "PK") {
    TempEnv::WriteFile(cloud + u'/' + name, data);
  }

  QString cloud = env.Path("cloud");
  Computer pc{env.Path("data"), cloud};
  ScriptedPrompts prompts;
};
}  // namespace

TEST_F(SweepTest, FilesEachArchiveUnderTheFirstGameWithItsExactProcessName) {
  pc.AddGame("Game", "game.exe", env.Path("s1"));
  pc.AddGame("Odd", "my-game (2)-99.exe", env.Path("s2"));
  pc.AddGame("Same process, later in the list", "game.exe", env.Path("s3"));
  pc.AddGame("Upper", "GAME.EXE", env.Path("s4")).Backups = {At(2020, 1, 1, 0, 0)};

  const char* files[] = {
      "SVA-game.exe(2401151230).zip",
      "sva-game.exe(2401161000).ZIP",  // the mask ignores letter case
      "SVA-my-game (2)-99.exe(9912312359).zip",
      "SVA-Game.exe(2401171000).zip",  // process names are compared exactly: nobody's
      "SVA-other.exe(2401151230).zip",
      ".SVA-game.exe(2402010000).zip",  // hidden
      "SVA-game.exe(2401151230) (Ana's conflicted copy 2024-01-15).zip",
      "SVA-game.exe(2401151230).sync-conflict-20240115-123000-ABCDEFG.zip",
      "SVA-game.exe(2401151230) (conflicted copy 2024-01-15 123000).zip",
      "SVA-game.exe(2401151230) (1).zip",
      "SVA-game.exe(2402301230).zip",  // no such day
      "SVA-.zip",
      "SVA-game.exe(2401151230).zip.tmp.drivedownload",
  };
  for (const char* f : files) Put(QString::fromUtf8(f));
  QDir().mkpath(cloud + "/SVA-game.exe(2403010000).zip");  // a folder
  QFile::link(cloud + "/SVA-game.exe(2401151230).zip", cloud + "/SVA-game.exe(2404010000).zip");
  QProcess::execute("mkfifo", {cloud + "/SVA-game.exe(2405010000).zip"});  // reading it would hang

  for (int sweep = 0; sweep < 2; ++sweep) {  // a second sweep adds nothing twice
    FileCloudArchives(pc.State, ListCloudArchives(cloud));
    QList<TDateTime> first = pc.State.GameList[0].Backups;
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, QList<TDateTime>({At(2024, 1, 15, 12, 30), At(2024, 1, 16, 10, 0)}));
    EXPECT_EQ(pc.State.GameList[1].Backups, QList<TDateTime>{At(2099, 12, 31, 23, 59)});
    EXPECT_TRUE(pc.State.GameList[2].Backups.isEmpty());
    EXPECT_EQ(pc.State.GameList[3].Backups, QList<TDateTime>{At(2020, 1, 1, 0, 0)});
  }
}

TEST(NewestBackup, TakesTheLatestAndOnEqualDatesTheEarlierPosition) {
  const TDateTime a = At(2024, 1, 15, 12, 30), b = At(2024, 1, 16, 10, 0);
  EXPECT_EQ(NewestBackup({}), -1);
  EXPECT_EQ(NewestBackup({a}), 0);
  EXPECT_EQ(NewestBackup({a, b, a}), 1);
  EXPECT_EQ(NewestBackup({b, a, b}), 0);
  EXPECT_EQ(NewestBackup({a, b, b}), 1);
}

TEST_F(SweepTest, AsksInListOrderOnlyForArchivesNewerThanTheLastSave) {
  pc.AddGame("Older", "older.exe", env.Path("s0")).LastSave = At(2024, 1, 15, 12, 30);
  pc.AddGame("Equal", "equal.exe", env.Path("s1")).LastSave = At(2024, 1, 16, 10, 0);
  pc.AddGame("Never", "never.exe", env.Path("s2"));
  pc.AddGame("Disabled", "disabled.exe", env.Path("s3")).Enabled = false;
  Put("SVA-older.exe(2401151230).zip");
  Put("SVA-older.exe(2401161000).zip");
  Put("SVA-equal.exe(2401161000).zip");
  Put("SVA-never.exe(2301010000).zip");
  Put("SVA-disabled.exe(2301010000).zip");

  CheckCloudFolder(pc.State, prompts);
  ASSERT_EQ(prompts.asked.size(), 3);
  EXPECT_TRUE(prompts.asked[0].text.contains("\"Older\""));
  EXPECT_TRUE(prompts.asked[1].text.contains("\"Never\"") && prompts.asked[1].text.contains("(Nunca)"));
  EXPECT_TRUE(prompts.asked[2].text.contains("\"Disabled\""));

  // Declined, so the next sweep asks again; a missing cloud folder still leaves the dates found.
  QDir(cloud).removeRecursively();
  CheckCloudFolder(pc.State, prompts);
  EXPECT_EQ(prompts.asked.size(), 6);
}

TEST_F(SweepTest, NoSweepStartsInsideAnotherThatWaitsForAnAnswer) {
  pc.AddGame("A", "a.exe", env.Path("sa"));
  pc.AddGame("B", "b.exe", env.Path("sb"));
  Put("SVA-a.exe(2401151230).zip");
  Put("SVA-b.exe(2401151230).zip");
  // The question's nested event loop delivers a sweep tick while it waits.
  prompts.answer = [&](const QString&, const QString&) {
    CheckCloudFolder(pc.State, prompts);
    return false;
  };
  CheckCloudFolder(pc.State, prompts);
  ASSERT_EQ(prompts.asked.size(), 2);
  EXPECT_TRUE(prompts.asked[0].text.contains("\"A\""));
  EXPECT_TRUE(prompts.asked[1].text.contains("\"B\""));
  EXPECT_FALSE(pc.State.Sweeping);
}

TEST_F(SweepTest, ABackupMadeWhileTheQuestionWaitsIsNotOverwrittenByTheOlderArchive) {
  const QString save = env.Path("saves");
  TempEnv::WriteFile(save + "/slot.sav", "played meanwhile on this computer");
  pc.AddGame("A", "a.exe", save).LastSave = At(2024, 1, 10, 0, 0);
  TempEnv::WriteFile(cloud + "/SVA-a.exe(2401151230).zip",
                     MakeZip({{"slot.sav", "from the other computer"}}));
  SetClockForTesting([] { return At(2024, 1, 15, 13, 0); });
  prompts.answer = [&](const QString&, const QString&) {
    BackupGame(pc.State, 0);  // the game ended while the question was open
    return true;
  };
  CheckCloudFolder(pc.State, prompts);
  SetClockForTesting({});
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot.sav"), "played meanwhile on this computer");
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, At(2024, 1, 15, 13, 0));
}
