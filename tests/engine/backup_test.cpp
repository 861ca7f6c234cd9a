#include "engine/backup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

TEST_F(BackupTest, EachBackupIsStampedByTheClockAndNeverReplacesTheArchiveOfLastSave) {
  // This computer's clock against the LastSave the backup follows (a restore of another computer's
  // archive, or an earlier backup): the stamp is the clock's minute, later only as far as a free
  // name needs; the archive of LastSave, which other computers already hold as their state, is
  // never overwritten; and LastSave never moves back (archives without a record are judged by it).
  const struct {
    const char* name;
    TDateTime now, lastSave, stamp, lastSaveAfter;
  } cases[] = {
      {"first backup", At(2024, 1, 15, 12, 30, 59), 0.0, At(2024, 1, 15, 12, 30), At(2024, 1, 15, 12, 30)},
      {"clock ahead", At(2024, 1, 15, 12, 31, 0), At(2024, 1, 15, 12, 30), At(2024, 1, 15, 12, 31),
       At(2024, 1, 15, 12, 31)},
      {"same minute", At(2024, 1, 15, 12, 30, 50), At(2024, 1, 15, 12, 30), At(2024, 1, 15, 12, 31),
       At(2024, 1, 15, 12, 31)},
      {"an hour behind", At(2024, 1, 15, 11, 55, 10), At(2024, 1, 15, 12, 30), At(2024, 1, 15, 11, 55),
       At(2024, 1, 15, 12, 30)},
      {"a year behind", At(2023, 1, 15, 12, 30), At(2024, 12, 31, 23, 59), At(2023, 1, 15, 12, 30),
       At(2024, 12, 31, 23, 59)},
      {"into a leap day", At(2024, 2, 28, 23, 59, 30), At(2024, 2, 28, 23, 59), At(2024, 2, 29, 0, 0),
       At(2024, 2, 29, 0, 0)},
  };
  TempEnv::WriteFile(save + "/a.sav", "played here");
  pc.AddGame("Game", "game.exe", save);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(cloud).removeRecursively();
    const QString replaced = cloud + u'/' + BackupFileName("game.exe", c.lastSave);
    TempEnv::WriteFile(replaced, "the other computer's archive");
    // Each case starts from its own LastSave: a save keeps the list file's later one.
    QFile::remove(pc.State.Config.DataFolder + "/SorvaneList.ini");
    now = c.now;
    pc.State.GameList[0].LastSave = c.lastSave;

    BackupGame(pc.State, 0);

    EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, c.lastSaveAfter);
    AppState reloaded;
    reloaded.Config = pc.State.Config;
    LoadGameList(reloaded);
    EXPECT_DOUBLE_EQ(reloaded.GameList.value(0).LastSave, c.lastSaveAfter);
    EXPECT_EQ(EntryNames(cloud + u'/' + BackupFileName("game.exe", c.stamp)), QStringList{"a.sav"});
    EXPECT_EQ(TempEnv::ReadFile(replaced), "the other computer's archive");
  }
}

TEST_F(BackupTest, ANameAlreadyTakenIsNeverReplacedTheArchiveTakesTheNextFreeMinute) {
  // Another computer (or a sync client) put archives under this minute and the next: both stay as
  // they were, and the backup goes under the first free minute.
  TempEnv::WriteFile(save + "/a.sav", "played here");
  pc.AddGame("Game", "game.exe", save);
  now = At(2024, 1, 15, 12, 30, 10);
  const QString taken[] = {cloud + "/SVA-game.exe(2401151230).zip", cloud + "/SVA-game.exe(2401151231).zip"};
  for (const QString& t : taken) TempEnv::WriteFile(t, "another computer's archive");

  BackupGame(pc.State, 0);

  for (const QString& t : taken) EXPECT_EQ(TempEnv::ReadFile(t), "another computer's archive");
  EXPECT_EQ(EntryNames(cloud + "/SVA-game.exe(2401151232).zip"), QStringList{"a.sav"});
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, At(2024, 1, 15, 12, 32));
  EXPECT_EQ(CloudFiles().size(), 3);
}

TEST_F(BackupTest, AnEmptySaveFolderGivesAnEmptyArchiveAndStillCounts) {
  QDir().mkpath(save);
  pc.AddGame("Empty", "empty.exe", save);
  BackupGame(pc.State, 0);
  EXPECT_TRUE(EntryNames(cloud + "/SVA-empty.exe(2401151230).zip").isEmpty());
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, At(2024, 1, 15, 12, 30));
}

TEST_F(BackupTest, AMissingSaveFolderFailsAndRecordsNothing) {
  // An unmounted drive or a mistyped path: an empty archive from it would empty the save folder
  // of every other computer that restores it.
  TempEnv::WriteFile(env.Path("saves/a-file"), "not a folder");
  TempEnv::WriteFile(env.Work() + "/not-a-save.txt", "the current folder must not be packed");
  const QString folders[] = {env.Path("saves/none"), "", env.Path("saves/a-file")};
  for (const QString& folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    pc.State.GameList.clear();
    pc.AddGame("Lost Game", "lost.exe", folder).LastSave = At(2023, 5, 1, 10, 0);
    pc.State.GameList[0].Running = true;
    try {
      BackupGame(pc.State, 0);
      ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
      const QString text = QString::fromUtf8(e.what());
      EXPECT_TRUE(text.contains("\"Lost Game\"") && text.contains("no existe")) << e.what();
    }
    EXPECT_FALSE(pc.State.GameList[0].Running);
    EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, At(2023, 5, 1, 10, 0));
    EXPECT_FALSE(QFileInfo::exists(pc.State.Config.DataFolder + "/SorvaneList.ini"));
    EXPECT_TRUE(CloudFiles().isEmpty());
  }
}

TEST_F(BackupTest, OddProcessNamesComeBackFromTheSweepUnchanged) {
  const QString names[] = {"my-game (2) [v1.0]-99.exe", "2401151230", "a(b)c).exe", "Jeu été ゲーム.exe"};
  Computer other(env.Path("other"), cloud);
  for (const QString& name : names) {  // one save folder each: no two games may share one
    const QString folder = save + u'/' + QString::number(pc.State.GameList.size());
    QDir().mkpath(folder);
    pc.AddGame(name, name, folder);
    other.AddGame(name, name, folder);
  }
  for (qint32 i = 0; i < pc.State.GameList.size(); ++i) BackupGame(pc.State, i);

  FileCloudArchives(other.State, ListCloudArchives(cloud));
  for (const RGameList& game : other.State.GameList)
    EXPECT_EQ(game.Backups, QList<TDateTime>{At(2024, 1, 15, 12, 30)}) << game.Process.toStdString();
}

TEST_F(BackupTest, AFailedBackupLeavesNoArchiveAndIsNotRecorded) {
  // Two real failures: the cloud folder is gone, or a save file cannot be read (its whole path is
  // longer than the system takes, even from root, though its folder's path is not).
  TempEnv::WriteFile(save + "/a.sav", "a");
  QString deep = save + "/deep";
  while (deep.size() < 3900) deep += u'/' + QString(200, u'd');
  ASSERT_TRUE(QDir().mkpath(deep));
  const QByteArray longName(250, 'f');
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
        const int folder = ::open(QFile::encodeName(deep).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folder, 0);
        const int file = ::openat(folder, longName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        EXPECT_GE(file, 0);
        ::close(file);
        ::close(folder);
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
  const int folder = ::open(QFile::encodeName(deep).constData(), O_RDONLY | O_DIRECTORY);
  ::unlinkat(folder, longName.constData(), 0);  // the folder's removal goes by whole paths
  ::close(folder);
}
