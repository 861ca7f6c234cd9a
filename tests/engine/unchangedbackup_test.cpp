// A backup of a save folder that still holds what its last backup or restore gave it makes no
// second archive (a session that changed nothing, or the tray program and a launcher's command
// both backing up one session), as long as that archive is still there to be restored.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/archivename.h"
#include "engine/archiverecord.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/gameliststore.h"

namespace {
class UnchangedBackup : public TempEnvTest {
 protected:
  void SetUp() override {
    TempEnv::WriteFile(save + "/slot1.sav", "level 3");
    TempEnv::WriteFile(save + "/profiles/hero.sav", QByteArray(5000, 'h'));
    pc.AddGame("Game", "game.exe", save);
    SaveGameList(pc.State);
    pc.State.JobEnded = [this](const RJobEnd& End) { ends.append(End); };
    SetClockForTesting([this] { return now; });
  }
  void TearDown() override { SetClockForTesting({}); }
  void Backup(AppState& State) {
    now += 5.0 / (24 * 60);
    BackupGame(State, 0);
  }
  QStringList Archives() const { return ListCloudArchives(cloud); }

  QString save = env.Path("saves");
  QString cloud = env.Path("cloud");
  Computer pc{env.Path("data"), cloud};
  TDateTime now = At(2026, 6, 1, 20, 0);
  QList<RJobEnd> ends;
};
}  // namespace

TEST_F(UnchangedBackup, TwoBackupsOfAnUnchangedFolderGiveOneArchiveAndTheSecondSaysSo) {
  Backup(pc.State);
  ASSERT_EQ(Archives().size(), 1);
  const RGameList first = pc.State.GameList[0];
  const QByteArray list = TempEnv::ReadFile(env.Path("data/SorvaneList.ini"));

  // Nothing changed, or a file only touched: no archive, the list as it was, and the end says
  // which archive holds the saves.
  Backup(pc.State);
  QFile touched(save + "/slot1.sav");
  ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
  ASSERT_TRUE(touched.setFileTime(ToQDateTime(now + 1.0), QFileDevice::FileModificationTime));
  touched.close();
  Backup(pc.State);
  EXPECT_EQ(Archives(), QStringList{BackupFileName("game.exe", first.LastSave)});
  ASSERT_EQ(ends.size(), 3);
  for (const RJobEnd& end : {ends[1], ends[2]}) {
    EXPECT_TRUE(end.Unchanged);
    EXPECT_FALSE(end.Failed);
    EXPECT_EQ(end.Time, first.LastSave);
  }
  EXPECT_FALSE(ends[0].Unchanged);
  EXPECT_EQ(pc.State.GameList[0].LastSave, first.LastSave);
  EXPECT_EQ(pc.State.GameList[0].LastArchiveId, first.LastArchiveId);
  EXPECT_EQ(TempEnv::ReadFile(env.Path("data/SorvaneList.ini")), list);

  // A change is backed up, descending from the first archive.
  TempEnv::WriteFile(save + "/slot1.sav", "level 4");
  Backup(pc.State);
  ASSERT_EQ(Archives().size(), 2);
  EXPECT_FALSE(ends.last().Unchanged);
  EXPECT_EQ(
      ReadArchiveRecord(cloud + u'/' + BackupFileName("game.exe", pc.State.GameList[0].LastSave))->Lineage,
      QStringList{first.LastArchiveId});
}

TEST_F(UnchangedBackup, WhenTheMatchedArchiveIsNoLongerThereWholeTheBackupIsMade) {
  struct Case {
    const char* what;
    std::function<void(const QString& archive)> lose;
  };
  const Case cases[] = {
      {"deleted by hand or by retention", [](const QString& archive) { QFile::remove(archive); }},
      {"cut short by a sync client",
       [](const QString& archive) {
         QFile f(archive);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         ASSERT_TRUE(f.resize(f.size() / 2));
       }},
      {"replaced by another archive under its name",
       [](const QString& archive) {
         TempEnv::WriteFile(archive, MakeZip({{"slot1.sav", "level 3"}}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : Archives()) QFile::remove(cloud + u'/' + name);
    Backup(pc.State);
    ASSERT_EQ(Archives().size(), 1);
    c.lose(cloud + u'/' + Archives().first());
    const QString matched = pc.State.GameList[0].LastArchiveId;
    Backup(pc.State);
    EXPECT_FALSE(ends.last().Unchanged);
    const QString made = BackupFileName("game.exe", pc.State.GameList[0].LastSave);
    ASSERT_TRUE(Archives().contains(made));
    // The new archive holds the same saves and carries them on from the lost one.
    const auto record = ReadArchiveRecord(cloud + u'/' + made);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Lineage.value(0), matched);
  }
}

// A launcher runs "sorvane backup" when the game ends while the tray program, which watched the
// game too, backs it up at its next poll: whichever comes second finds the session in the cloud.
TEST_F(UnchangedBackup, TheTrayProgramAndTheCommandLineBackingUpOneSessionMakeOneArchive) {
  Backup(pc.State);
  for (const bool commandLineFirst : {true, false}) {
    SCOPED_TRACE(commandLineFirst ? "the command line first" : "the tray program first");
    AppState commandLine;  // started after the game ended: reads the list as it is on disk
    commandLine.Config = pc.State.Config;
    commandLine.JobEnded = pc.State.JobEnded;
    TempEnv::WriteFile(save + "/slot1.sav", commandLineFirst ? "session A" : "session B");
    LoadGameList(commandLine);
    const qsizetype before = Archives().size();
    Backup(commandLineFirst ? commandLine : pc.State);
    Backup(commandLineFirst ? pc.State : commandLine);
    EXPECT_EQ(Archives().size(), before + 1);
    ASSERT_GE(ends.size(), 2);
    EXPECT_FALSE(ends[ends.size() - 2].Unchanged);
    EXPECT_TRUE(ends.last().Unchanged);
    // Both programs now know the one archive as the folder's match.
    LoadGameList(commandLine);
    EXPECT_EQ(commandLine.GameList[0].LastArchiveId, pc.State.GameList[0].LastArchiveId);
  }
}
