#include "engine/cloudsweep.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <memory>

#include "common/archivename.h"
#include "common/datetimetext.h"
#include "engine/backup.h"
#include "engine/enginetestsupport.h"
#include "engine/restore.h"

namespace {
class SweepTest : public TempEnvTest {
 protected:
  void Put(const QString& name, const QByteArray& data = MakeZip({{"slot.sav", "saved"}})) {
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
    // The four copies of sync clients are filed too, each once, a few milliseconds after the minute
    // of the archive they copy.
    ASSERT_EQ(first.size(), 6);
    EXPECT_EQ(first[0], At(2024, 1, 15, 12, 30));
    for (int k = 1; k <= 4; ++k) {
      EXPECT_GT(first[k], first[k - 1]);
      EXPECT_EQ(StripSeconds(first[k]), At(2024, 1, 15, 12, 30));
      EXPECT_TRUE(ReadSyncCopyName(pc.State.GameList[0].BackupFiles.value(first[k])));
    }
    EXPECT_EQ(first[5], At(2024, 1, 16, 10, 0));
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

  // A missing cloud folder leaves the dates found.
  QDir(cloud).removeRecursively();
  CheckCloudFolder(pc.State, prompts);
  EXPECT_EQ(pc.State.GameList[0].Backups.size(), 2);
}

TEST_F(SweepTest, ADeclinedArchiveIsNotAskedAboutAgainButANewerOneIs) {
  pc.AddGame("A", "a.exe", env.Path("sa"));
  pc.AddGame("B", "b.exe", env.Path("sb"));
  Put("SVA-a.exe(2401151230).zip");
  Put("SVA-b.exe(2401151230).zip");
  CheckCloudFolder(pc.State, prompts);
  ASSERT_EQ(prompts.asked.size(), 2);
  for (int sweep = 0; sweep < 3; ++sweep) CheckCloudFolder(pc.State, prompts);
  EXPECT_EQ(prompts.asked.size(), 2);  // the question does not come back every interval

  Put("SVA-b.exe(2401161000).zip");
  CheckCloudFolder(pc.State, prompts);
  ASSERT_EQ(prompts.asked.size(), 3);
  EXPECT_TRUE(prompts.asked[2].text.contains("\"B\""));
}

// One archive that cannot be restored must not block the games after it, nor come back with the
// same error at every sweep.
TEST_F(SweepTest, AFailedRestoreIsReportedOnceWithGameAndArchiveAndTheSweepGoesOn) {
  const QString broken = "SVA-a.exe(2401151230).zip";
  struct Case {
    const char* what;
    QByteArray archive;
  } cases[] = {
      {"a folder and a file of one name", MakeZip({{"a/", ""}, {"a", "file"}})},
      {"a file where a folder must go", MakeZip({{"a", "file"}, {"a/b", "below"}})},
  };
  for (const Case& c : cases) {
    TempEnv local;
    Computer pc2(local.Path("data"), local.Path("cloud"));
    TempEnv::WriteFile(local.Path("sa/slot.sav"), "kept");
    pc2.AddGame("Alfa", "a.exe", local.Path("sa"));
    pc2.AddGame("Beta", "b.exe", local.Path("sb"));
    TempEnv::WriteFile(local.Path("cloud/") + broken, c.archive);
    TempEnv::WriteFile(local.Path("cloud/SVA-b.exe(2401151230).zip"), MakeZip({{"b.sav", "restored"}}));
    ScriptedPrompts yes;
    yes.answer = [](const QString&, const QString&) { return true; };
    for (int sweep = 0; sweep < 3; ++sweep) CheckCloudFolder(pc2.State, yes);
    // Asked about once at most, and the game after it is asked about all the same.
    ASSERT_FALSE(yes.asked.isEmpty()) << c.what;
    EXPECT_LE(yes.asked.size(), 2) << c.what;
    EXPECT_TRUE(yes.asked.last().text.contains("\"Beta\"")) << c.what;
    ASSERT_EQ(yes.messages.size(), 1) << c.what;
    EXPECT_TRUE(yes.messages[0].contains("\"Alfa\"") && yes.messages[0].contains(broken))
        << yes.messages[0].toStdString();
    EXPECT_EQ(TempEnv::ReadFile(local.Path("sa/slot.sav")), "kept") << c.what;
    EXPECT_EQ(pc2.State.GameList[0].LastSave, 0.0) << c.what;
    EXPECT_EQ(TempEnv::ReadFile(local.Path("sb/b.sav")), "restored") << c.what;
  }
}

// The question's own event loop lets the sweep timer fire: that sweep must neither stack a second
// question on the first nor file the archives again.
TEST_F(SweepTest, ASweepThatStartsWhileAQuestionWaitsDoesNothing) {
  pc.AddGame("A", "a.exe", env.Path("sa"));
  Put("SVA-a.exe(2401151230).zip");
  int questions = 0;
  prompts.answer = [&](const QString&, const QString&) {
    if (++questions == 1) {
      Put("SVA-a.exe(2401161000).zip");  // arrives while the question waits
      CheckCloudFolder(pc.State, prompts);
    }
    return false;
  };
  CheckCloudFolder(pc.State, prompts);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(pc.State.GameList[0].Backups, QList<TDateTime>{At(2024, 1, 15, 12, 30)});
}

TEST_F(SweepTest, AnArchiveNamedInOtherLetterCaseIsRestoredFromTheFileFound) {
  const QString save = env.Path("saves");
  TempEnv::WriteFile(save + "/slot.sav", "old");
  pc.AddGame("Game", "game.exe", save);
  TempEnv::WriteFile(cloud + "/sva-game.exe(2401161000).ZIP", MakeZip({{"slot.sav", "from the cloud"}}));
  prompts.answer = [](const QString&, const QString&) { return true; };
  CheckCloudFolder(pc.State, prompts);
  CheckCloudFolder(pc.State, prompts);
  EXPECT_EQ(prompts.asked.size(), 1);
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot.sav"), "from the cloud");
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, At(2024, 1, 16, 10, 0));
}

TEST_F(SweepTest, AnArchiveStampedMoreThanADayAheadIsNotOfferedAndIsReportedOnce) {
  // This computer's clock reads 2024-01-15 12:00. Each game has a real archive of 08:00 besides
  // the one of the case, so an archive from the future must not hide the real one either.
  SetClockForTesting([] { return At(2024, 1, 15, 12, 0); });
  const TDateTime real = At(2024, 1, 15, 8, 0);
  const struct {
    TDateTime stamp;
    bool offered;  // the case's archive is offered, else the real one
  } cases[] = {
      {At(2024, 1, 16, 12, 0), true},     // exactly a day ahead: clocks and time zones differ
      {At(2024, 1, 16, 12, 1), false},    // a minute more
      {At(2099, 12, 31, 23, 59), false},  // a broken clock
  };
  for (int i = 0; i < 3; ++i) {
    const QString process = QStringLiteral("g%1.exe").arg(i);
    pc.AddGame(process, process, env.Path("s") + QString::number(i));
    Put(BackupFileName(process, real));
    Put(BackupFileName(process, cases[i].stamp));
  }
  for (int sweep = 0; sweep < 3; ++sweep) CheckCloudFolder(pc.State, prompts);
  SetClockForTesting({});

  ASSERT_EQ(prompts.asked.size(), 3);
  QStringList reported;
  for (int i = 0; i < 3; ++i) {
    const TDateTime offered = cases[i].offered ? cases[i].stamp : real;
    EXPECT_TRUE(prompts.asked[i].text.contains("(" + DateTimeText(offered) + ")")) << i;
    if (!cases[i].offered) reported << BackupFileName(QStringLiteral("g%1.exe").arg(i), cases[i].stamp);
  }
  ASSERT_EQ(prompts.messages.size(), reported.size());  // once each, not at every sweep
  for (int m = 0; m < reported.size(); ++m) EXPECT_TRUE(prompts.messages[m].contains(reported[m]));
}

TEST_F(SweepTest, NoRestoreIsOfferedWhileTheGameRunsHere) {
  const QString save = env.Path("saves"), exe = FakeGame::UniqueExeName("fakegame");
  TempEnv::WriteFile(save + "/slot.sav", "being played");
  pc.AddGame("Game", exe, save);
  TempEnv::WriteFile(cloud + u'/' + BackupFileName(exe, At(2024, 1, 16, 10, 0)),
                     MakeZip({{"slot.sav", "from the cloud"}}));
  const auto yes = [](const QString&, const QString&) { return true; };
  prompts.answer = yes;
  {
    FakeGame game(env.Path("bin"), exe);
    CheckCloudFolder(pc.State, prompts);
    ASSERT_TRUE(prompts.asked.isEmpty());
  }

  // Started while the question waited: the yes swaps nothing, and the question comes back once the
  // game has ended.
  std::unique_ptr<FakeGame> late;
  prompts.answer = [&](const QString&, const QString&) {
    late = std::make_unique<FakeGame>(env.Path("bin"), exe);
    return true;
  };
  CheckCloudFolder(pc.State, prompts);
  ASSERT_EQ(prompts.asked.size(), 1);
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot.sav"), "being played");
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, 0.0);

  ASSERT_TRUE(late);
  late->Stop();
  prompts.answer = yes;
  CheckCloudFolder(pc.State, prompts);
  EXPECT_EQ(prompts.asked.size(), 2);
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot.sav"), "from the cloud");
}

namespace {
// The folder's modification time, to the nanosecond, and a way to set it.
timespec FolderTime(const QString& folder) {
  struct stat st{};
  ::stat(QFile::encodeName(folder).constData(), &st);
  return st.st_mtim;
}
void SetFolderTime(const QString& folder, timespec time) {
  const timespec times[2] = {time, time};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
}
}  // namespace

TEST_F(SweepTest, ASweepFindsNamesAddedSinceTheLastOneWhateverTheFolderTimeSays) {
  // A sweep may pass over names it read before while the folder's time is unchanged; every way a
  // new archive or a new game can arrive must still be seen.
  enum Change { NewArchive, NewArchiveWithinTheTimeGranularity, NewGame };
  for (const Change change : {NewArchive, NewArchiveWithinTheTimeGranularity, NewGame}) {
    SCOPED_TRACE(int(change));
    TempEnv env;
    const QString cloud = env.Path("cloud");
    Computer pc(env.Path("data"), cloud);
    ScriptedPrompts prompts;
    pc.AddGame("Game", "game.exe", env.Path("s1"));
    TempEnv::WriteFile(cloud + "/SVA-game.exe(2401151230).zip", "PK");
    TempEnv::WriteFile(cloud + "/SVA-other.exe(2401151230).zip", "PK");
    // Settled an hour ago, or changed a moment ago when the change keeps the folder's time.
    timespec before = FolderTime(cloud);
    if (change != NewArchiveWithinTheTimeGranularity) before.tv_sec -= 3600;
    SetFolderTime(cloud, before);
    CheckCloudFolder(pc.State, prompts);
    CheckCloudFolder(pc.State, prompts);
    ASSERT_EQ(pc.State.GameList[0].Backups, QList<TDateTime>{At(2024, 1, 15, 12, 30)});

    if (change == NewGame) {
      pc.AddGame("Other", "other.exe", env.Path("s2"));
    } else {
      TempEnv::WriteFile(cloud + "/SVA-game.exe(2401161230).zip", "PK");
      if (change == NewArchiveWithinTheTimeGranularity) SetFolderTime(cloud, before);
    }
    CheckCloudFolder(pc.State, prompts);
    const RGameList& g = pc.State.GameList[change == NewGame ? 1 : 0];
    EXPECT_TRUE(g.Backups.contains(change == NewGame ? At(2024, 1, 15, 12, 30) : At(2024, 1, 16, 12, 30)));
  }
}
