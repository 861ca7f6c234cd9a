#include "engine/backup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "common/archivename.h"
#include "common/errors.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/gameliststore.h"
#include "engine/zip/zipreader.h"

namespace {
class BackupTest : public TempEnvTest {
 protected:
  void SetUp() override {
    SetClockForTesting([this] { return now; });
  }
  void TearDown() override { SetClockForTesting({}); }

  QStringList EntryNames(const QString& archive) {
    QStringList names;
    for (const ZipEntry& e : ListArchive(archive)) names.append(e.name);
    names.sort();
    return names;
  }
  QStringList CloudFiles() {
    return QDir(cloud).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

  TDateTime now = At(2024, 1, 15, 12, 30, 59);
  QString cloud = env.Path("cloud");
  QString save = env.Path("saves/Game");
  Computer pc{env.Path("data"), cloud};
};
}  // namespace

TEST_F(BackupTest, PacksEveryFileAtAnyDepthButNotHiddenFoldersOrEmptyOnes) {
  TempEnv::WriteFile(save + "/slot1.sav", "top");
  TempEnv::WriteFile(save + "/.hidden.cfg", "hidden file in a searched folder");
  TempEnv::WriteFile(save + "/profiles/slot1.sav", "second level");
  TempEnv::WriteFile(save + "/profiles/deep/x.dat", "third level");
  TempEnv::WriteFile(save + "/.cache/skip.bin", "inside a hidden folder");
  QDir().mkpath(save + "/empty");
  pc.AddGame("Game", "game.exe", save);

  BackupGame(pc.State, 0);

  const QString archive = cloud + "/SVA-game.exe(2401151230).zip";
  EXPECT_EQ(EntryNames(archive),
            QStringList({".hidden.cfg", "profiles/deep/x.dat", "profiles/slot1.sav", "slot1.sav"}));
  QProcess unzip;
  unzip.start("unzip", {"-tq", archive});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
}

TEST_F(BackupTest, RecordsTheMinuteOfTheBackupAndSavesTheList) {
  TempEnv::WriteFile(save + "/a.sav", "a");
  pc.AddGame("Game", "game.exe", save).Running = true;

  BackupGame(pc.State, 0);

  EXPECT_FALSE(pc.State.GameList[0].Running);
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, At(2024, 1, 15, 12, 30));
  AppState reloaded;
  reloaded.Config = pc.State.Config;
  LoadGameList(reloaded);
  ASSERT_EQ(reloaded.GameList.size(), 1);
  EXPECT_DOUBLE_EQ(reloaded.GameList[0].LastSave, At(2024, 1, 15, 12, 30));
}

TEST_F(BackupTest, ASecondBackupInTheSameMinuteReplacesTheFirst) {
  TempEnv::WriteFile(save + "/a.sav", "first state");
  pc.AddGame("Game", "game.exe", save);
  now = At(2024, 1, 15, 12, 30, 5);
  BackupGame(pc.State, 0);
  TempEnv::WriteFile(save + "/a.sav", "second state");
  now = At(2024, 1, 15, 12, 30, 50);
  BackupGame(pc.State, 0);

  EXPECT_EQ(CloudFiles(), QStringList{"SVA-game.exe(2401151230).zip"});
  const QString out = env.Path("out");
  ExtractAll(cloud + "/SVA-game.exe(2401151230).zip", out);
  EXPECT_EQ(TempEnv::ReadFile(out + "/a.sav"), "second state");
}

TEST_F(BackupTest, AnEmptyOrMissingSaveFolderGivesAnEmptyArchiveAndStillCounts) {
  QDir().mkpath(save);
  pc.AddGame("Empty", "empty.exe", save);
  pc.AddGame("Missing", "missing.exe", env.Path("saves/none"));
  pc.AddGame("Unset", "unset.exe", "");
  TempEnv::WriteFile(env.Work() + "/not-a-save.txt", "the current folder must not be packed");
  for (qint32 i = 0; i < 3; ++i) {
    BackupGame(pc.State, i);
    const QString archive =
        cloud + u'/' + BackupFileName(pc.State.GameList[i].Process, At(2024, 1, 15, 12, 30));
    EXPECT_TRUE(EntryNames(archive).isEmpty()) << i;
    EXPECT_DOUBLE_EQ(pc.State.GameList[i].LastSave, At(2024, 1, 15, 12, 30)) << i;
  }
}

TEST_F(BackupTest, OddProcessNamesComeBackFromTheSweepUnchanged) {
  const QString names[] = {"my-game (2) [v1.0]-99.exe", "2401151230", "a(b)c).exe", "Jeu été ゲーム.exe"};
  Computer other(env.Path("other"), cloud);
  for (const QString& name : names) {
    pc.AddGame(name, name, save);
    other.AddGame(name, name, save);
  }
  for (qint32 i = 0; i < pc.State.GameList.size(); ++i) BackupGame(pc.State, i);

  FileCloudArchives(other.State, ListCloudArchives(cloud));
  for (const RGameList& game : other.State.GameList)
    EXPECT_EQ(game.Backups, QList<TDateTime>{At(2024, 1, 15, 12, 30)}) << game.Process.toStdString();
}

TEST_F(BackupTest, AFailedBackupLeavesNoArchiveAndIsNotRecorded) {
  // Two real failures: the cloud folder is gone, or a save file cannot be read (the kernel refuses
  // to read /proc/self/mem at offset 0, even for root).
  TempEnv::WriteFile(save + "/a.sav", "a");
  pc.AddGame("Game", "game.exe", save).LastSave = At(2023, 5, 1, 10, 0);
  SaveGameList(pc.State);
  const QByteArray listBefore = TempEnv::ReadFile(pc.State.Config.DataFolder + "/SorvaneList.ini");

  const std::function<void()> breakers[] = {
      [&] { pc.State.Config.CloudFolder.clear(); },  // unset: never the current folder
      [&] {
        pc.State.Config.CloudFolder = cloud;
        QDir(cloud).removeRecursively();
      },
      [&] {
        QDir().mkpath(cloud);
        QFile::link("/proc/self/mem", save + "/locked.sav");
      },
  };
  for (const auto& breakIt : breakers) {
    breakIt();
    pc.State.GameList[0].Running = true;
    EXPECT_THROW(BackupGame(pc.State, 0), EFileError);
    EXPECT_FALSE(pc.State.GameList[0].Running);
    EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, At(2023, 5, 1, 10, 0));
    EXPECT_EQ(TempEnv::ReadFile(pc.State.Config.DataFolder + "/SorvaneList.ini"), listBefore);
    EXPECT_TRUE(ListCloudArchives(cloud).isEmpty());
    EXPECT_TRUE(ListCloudArchives(env.Work()).isEmpty());
    EXPECT_TRUE(QDir(cloud)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
  }
}
