// What players met on real set-ups, replayed through the sorvane program on real mounts: a bind
// mount inside a Wine prefix, a save folder that is another folder under another path, exFAT's
// letter case, an rclone mount as the cloud folder, a deep hostile archive. Each row checks that
// nothing outside the save folder changed and what the player was told. Rows that need mounts run
// where the tests run as root and skip with the reason elsewhere.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "cli/clirun.h"
#include "engine/appstate.h"
#include "engine/backup.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"
#include "engine/zip/zipreader.h"
#include "support/fusemounts.h"
#include "support/mounts.h"
#include "support/tempenv.h"

namespace {
class FileSystems : public TempEnvTest {
 protected:
  void SetUp() override { UseCloud(env.Path("cloud")); }

  void UseCloud(const QString& folder) {
    cloud = folder;
    QDir().mkpath(cloud);
    TempEnv::WriteFile(env.ConfigHome() + "/Sorvane/Sorvane.ini",
                       QStringLiteral("[Cloud]\nFolder=%1\n").arg(cloud).toUtf8());
  }

  Ran Sorvane(const QStringList& args) { return RunSorvane(args); }

  Ran Add(const QString& name, const QString& process, const QString& folder) {
    return Sorvane({"add", "--name", name, "--process", process, "--save-folder", folder});
  }

  // Another computer backs up its own save folder (files: relative name -> bytes) into the cloud.
  void BackupElsewhere(const QString& process, const QMap<QString, QByteArray>& files) {
    AppState other;
    other.ComputerTag = QStringLiteral("otro-1234");
    other.Config.DataFolder = env.Path("other/data");
    other.Config.CloudFolder = cloud;
    RGameList game;
    game.Name = process;
    game.Process = process;
    game.SaveFolder = env.Path("other/saves/" + process);
    QDir().mkpath(game.SaveFolder);
    for (auto it = files.cbegin(); it != files.cend(); ++it) TempEnv::WriteFile(game.SaveFolder + u'/' + it.key(), *it);
    other.GameList.append(game);
    BackupGame(other, 0);
  }

  QStringList ArchiveNames() const { return QDir(cloud).entryList({"SVA-*.zip"}, QDir::Files, QDir::Name); }

  QStringList EntriesOf(const QString& archive) const {
    QStringList names;
    for (const ZipEntry& e : ListArchive(cloud + u'/' + archive)) names << QString::fromUtf8(e.fileName);
    return names;
  }

  QString OtherThan(const QString& name) const {
    for (const QString& n : ArchiveNames())
      if (n != name) return n;
    return {};
  }

  QString cloud;
};

#define SKIP_UNLESS_FUSE(kind)                                                                        \
  do {                                                                                                \
    if (const std::string why_ = testmounts::CannotMountFuseReason(kind); !why_.empty())              \
      GTEST_SKIP() << testmounts::FuseKindName(kind) << ": " << why_;                                 \
  } while (false)
}  // namespace

// A Wine prefix whose Documents is a bind mount of the home's: the backup leaves it out, a restore
// never empties it nor writes into it, and the player is told.
TEST_F(FileSystems, ABindMountBelowASaveFolderIsNeitherPackedNorEmptied) {
  SKIP_UNLESS_MOUNTS();
  const QString docs = env.Path("home/Documents");
  TempEnv::WriteFile(docs + "/letter.txt", "the player's own");
  const QString save = env.Path("prefix/drive_c/users/me");
  const QString inside = save + "/Documents";
  QDir().mkpath(inside);
  TempEnv::WriteFile(save + "/slot.sav", "mine");
  testmounts::ScopedMount mount;
  std::string error;
  ASSERT_TRUE(mount.Bind(docs, inside, error)) << error;
  ASSERT_EQ(Add("Wine Game", "wine.exe", save).code, 0);
  const TreeSnapshot before = TreeSnapshot::Of(docs);

  const Ran backup = Sorvane({"backup", "Wine Game"});
  ASSERT_EQ(backup.code, 0) << backup.All().toStdString();
  ASSERT_EQ(ArchiveNames().size(), 1);
  EXPECT_EQ(EntriesOf(ArchiveNames()[0]).join(u' '), "slot.sav");
  EXPECT_TRUE(backup.All().contains("Documents")) << "told which folder was left out: " << backup.All().toStdString();

  // The other computer's save holds a Documents folder of its own.
  const QString ours = ArchiveNames()[0];
  BackupElsewhere("wine.exe", {{"slot.sav", "theirs"}, {"Documents/letter.txt", "overwritten"}});
  const Ran restore = Sorvane({"restore", "Wine Game", "--yes", "--archive", OtherThan(ours)});
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot.sav"), "theirs") << restore.All().toStdString();
  EXPECT_EQ(TreeSnapshot::Of(docs).DifferenceFrom(before), "");
  EXPECT_EQ(TempEnv::ReadFile(inside + "/letter.txt"), "the player's own");
  EXPECT_TRUE(QDir(env.Path("prefix/drive_c/users")).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot) ==
              QStringList{"me"})
      << "nothing left beside the save folder";
}

// A folder reached under another path is the same folder: a bind mount of the home's Documents,
// Sorvane's own folders and the system's are refused at the door, naming why.
TEST_F(FileSystems, FoldersThatAreProtectedFoldersUnderAnotherPathAreRefused) {
  QDir().mkpath(env.Path("home/Documents"));
  QDir().mkpath(env.Path("home/.local/state/Sorvane/safety"));
  struct Case {
    QString folder;
    bool needsMount = false;
  } cases[] = {
      {env.Path("binds/Documents"), true},
      {env.Path("home/.local/state/Sorvane")},
      {env.ConfigHome() + "/Sorvane"},
      {"/dev/shm"},
      {"/proc"},
      {"/etc"},
  };
  testmounts::ScopedMount mount;
  const bool canMount = testmounts::CannotMountReason().empty();
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    if (c.needsMount) {
      if (!canMount) continue;  // said by the row's own skip below
      QDir().mkpath(c.folder);
      std::string error;
      ASSERT_TRUE(mount.Bind(env.Path("home/Documents"), c.folder, error)) << error;
    }
    const Ran r = Add(QStringLiteral("Game %1").arg(n), QStringLiteral("game%1.exe").arg(n), c.folder);
    EXPECT_NE(r.code, 0) << c.folder.toStdString() << " was accepted";
    EXPECT_TRUE(r.err.contains(c.folder)) << r.err.toStdString();
  }
  if (!canMount) GTEST_SKIP() << "the bind-mount row needs mounts: " << testmounts::CannotMountReason();
}

// exFAT ignores letter case: "CLOUD" is the cloud folder, "GAMES/G" another game's folder, and an
// archive holding two names of one spelling cannot be restored whole.
TEST_F(FileSystems, OnExfatLetterCaseNamesNoOtherFolderAndNoOtherFile) {
  SKIP_UNLESS_FUSE(testmounts::FuseKind::Exfat);
  const QString disk = env.Path("exfat");
  QDir().mkpath(disk);
  testmounts::FuseMount mount;
  std::string error;
  QDir().mkpath(env.Path("exfat-work"));
  ASSERT_TRUE(mount.Mount(testmounts::FuseKind::Exfat, env.Path("exfat-work"), disk, error)) << error;
  UseCloud(disk + "/Cloud");
  BackupElsewhere("a.exe", {{"slot.sav", "A"}});
  const TreeSnapshot cloudBefore = TreeSnapshot::Of(cloud);

  const Ran asCloud = Add("Uppercase", "up.exe", disk + "/CLOUD");
  EXPECT_NE(asCloud.code, 0) << asCloud.All().toStdString();
  QDir().mkpath(disk + "/games/g");
  const Ran g = Add("G", "g.exe", disk + "/games/g");
  ASSERT_EQ(g.code, 0) << g.All().toStdString();
  TempEnv::WriteFile(disk + "/games/g/slot.sav", "g's");
  const Ran asOther = Add("Other G", "g2.exe", disk + "/GAMES/G");
  EXPECT_NE(asOther.code, 0) << asOther.All().toStdString();
  EXPECT_EQ(TreeSnapshot::Of(cloud).DifferenceFrom(cloudBefore), "");

  // Save.dat and save.dat: the other computer's file system told them apart, this one cannot.
  const QStringList earlier = ArchiveNames();
  BackupElsewhere("g.exe", {{"Save.dat", "upper"}, {"save.dat", "lower"}});
  QString theirs;
  for (const QString& name : ArchiveNames())
    if (!earlier.contains(name)) theirs = name;
  ASSERT_FALSE(theirs.isEmpty());
  const TreeSnapshot saveBefore = TreeSnapshot::Of(disk + "/games/g");
  const Ran restore = Sorvane({"restore", "G", "--yes", "--archive", theirs});
  EXPECT_NE(restore.code, 0);
  EXPECT_TRUE(restore.All().contains("Save.dat") && restore.All().contains("save.dat")) << restore.All().toStdString();
  EXPECT_EQ(TreeSnapshot::Of(disk + "/games/g").DifferenceFrom(saveBefore), "");
}

// Cloud folders on FUSE: the backup lands under its name beside the other computer's archive.
TEST_F(FileSystems, BackupsLandOnFuseCloudFoldersWithoutReplacingAName) {
  const testmounts::FuseKind kinds[] = {testmounts::FuseKind::RcloneCacheOff, testmounts::FuseKind::RcloneCacheWrites,
                                        testmounts::FuseKind::RcloneCacheFull, testmounts::FuseKind::Exfat};
  QStringList skipped;
  int n = 0;
  for (const testmounts::FuseKind kind : kinds) {
    const QString name = QStringLiteral("fuse%1").arg(++n);
    if (const std::string why = testmounts::CannotMountFuseReason(kind); !why.empty()) {
      skipped << QStringLiteral("%1: %2").arg(testmounts::FuseKindName(kind), QString::fromStdString(why));
      continue;
    }
    SCOPED_TRACE(testmounts::FuseKindName(kind));
    const QString where = env.Path("mnt-" + name);
    QDir().mkpath(where);
    testmounts::FuseMount mount;
    std::string error;
    QDir().mkpath(env.Path("work-" + name));
    ASSERT_TRUE(mount.Mount(kind, env.Path("work-" + name), where, error)) << name.toStdString() << ": " << error;
    UseCloud(where + "/Cloud");
    const QString save = env.Path("saves/" + name);
    TempEnv::WriteFile(save + "/slot.sav", "mine");
    TempEnv::WriteFile(save + "/big.sav", QByteArray(3 << 20, 'b'));
    ASSERT_EQ(Add("Game " + name, name + ".exe", save).code, 0);
    const Ran r = Sorvane({"backup", "Game " + name});
    EXPECT_EQ(r.code, 0) << name.toStdString() << ": " << r.All().toStdString();
    const QStringList archives = ArchiveNames();
    ASSERT_EQ(archives.size(), 1) << name.toStdString();
    EXPECT_EQ(QProcess::execute("unzip", {"-tqq", cloud + u'/' + archives[0]}), 0) << name.toStdString();
    ASSERT_EQ(Sorvane({"remove", "Game " + name}).code, 0);
  }
  if (!skipped.isEmpty()) GTEST_SKIP() << skipped.join("; ").toStdString();
}

// An archive of one entry 30,000 folders deep is refused before the question, and nothing is left
// that a later run cannot remove.
TEST_F(FileSystems, ADeepHostileArchiveIsRefusedAndLeavesNothingBehind) {
  const QString save = env.Path("saves/deep");
  TempEnv::WriteFile(save + "/slot.sav", "mine");
  ASSERT_EQ(Add("Deep", "deep.exe", save).code, 0);
  const QString archive = cloud + "/SVA-deep.exe(3001011200).zip";
  const int made = QProcess::execute(
      "python3", {"-c",
                  "import sys, zipfile\n"
                  "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                  "    z.writestr('a/' * 30000 + 'f', 'x')\n",
                  archive});
  ASSERT_EQ(made, 0);
  const TreeSnapshot before = TreeSnapshot::Of(env.Path("saves"));
  const Ran r = Sorvane({"restore", "Deep", "--yes", "--archive", "SVA-deep.exe(3001011200).zip"});
  EXPECT_NE(r.code, 0);
  EXPECT_FALSE(r.All().isEmpty());
  EXPECT_EQ(TreeSnapshot::Of(env.Path("saves")).DifferenceFrom(before), "");
  EXPECT_EQ(Sorvane({"list"}).code, 0);
}
