// A real backup into a cloud folder on a FUSE mount that has neither a no-replace rename nor hard
// links: an rclone mount in each cache mode (what a Google Drive set-up on Linux suggests), and an
// exFAT drive through exfat-fuse.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "common/archivename.h"
#include "common/errors.h"
#include "engine/backup.h"
#include "engine/enginetestsupport.h"
#include "engine/zip/zipreader.h"
#include "support/fusemounts.h"

using testmounts::FuseKind;

namespace {
class FuseBackup : public TempEnvTest {
 protected:
  void SetUp() override {
    SetClockForTesting([] { return At(2024, 1, 15, 12, 30, 59); });
  }
  void TearDown() override { SetClockForTesting({}); }
};
}  // namespace

TEST_F(FuseBackup, TheArchiveLandsUnderItsNameBesideAnotherComputersWithoutReplacingIt) {
  std::string skipped;
  int round = 0;
  for (const FuseKind kind :
       {FuseKind::RcloneCacheOff, FuseKind::RcloneCacheWrites, FuseKind::RcloneCacheFull, FuseKind::Exfat}) {
    SCOPED_TRACE(testmounts::FuseKindName(kind));
    if (const std::string why = testmounts::CannotMountFuseReason(kind); !why.empty()) {
      skipped += std::string(testmounts::FuseKindName(kind)) + ": " + why + "; ";
      continue;
    }
    const QString work = env.Path(QStringLiteral("fs%1").arg(round++)), cloud = work + "/cloud";
    const QString save = work + "/save";
    TempEnv::WriteFile(save + "/slot1.sav", "first slot");
    // A large file goes in pieces, its header written again at the end where the file can seek;
    // an rclone mount without a cache cannot, and gets the CRC and sizes after the data.
    TempEnv::WriteFile(save + "/profiles/slot2.sav", QByteArray(3 << 20, 'x'));
    const QStringList saved = {"profiles/slot2.sav", "slot1.sav"};
    QDir().mkpath(cloud);
    testmounts::FuseMount mount;
    std::string error;
    ASSERT_TRUE(mount.Mount(kind, work, cloud, error)) << error;
    Computer pc(env.Path(QStringLiteral("data%1").arg(round)), cloud);
    pc.AddGame("Game", "game.exe", save);
    // Another computer's archive already holds the name of this minute.
    const QString theirs = cloud + u'/' + BackupFileName("game.exe", At(2024, 1, 15, 12, 30));
    TempEnv::WriteFile(theirs, "the other computer's archive");

    try {
      BackupGame(pc.State, 0);
    } catch (const SorvaneError& e) {
      ADD_FAILURE() << "the backup failed: " << e.what();
      continue;
    }

    const QString ours = BackupFileName("game.exe", At(2024, 1, 15, 12, 31));
    EXPECT_EQ(TempEnv::ReadFile(theirs), "the other computer's archive");
    // No temporary file, no lock file: only the two archives.
    EXPECT_EQ(QDir(cloud).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name),
              QStringList({QFileInfo(theirs).fileName(), ours}));
    QStringList names;
    for (const ZipEntry& e : ListArchive(cloud + u'/' + ours)) names.append(e.name);
    names.sort();
    EXPECT_EQ(names, saved);
    QProcess unzip;
    unzip.start("unzip", {"-tq", cloud + u'/' + ours});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
  }
  if (!skipped.empty()) GTEST_SKIP() << "file systems that cannot be mounted here: " << skipped;
}
