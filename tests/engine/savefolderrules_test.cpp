// A save folder may never be a folder whose contents a restore must not replace: the user's own
// folders, Sorvane's and the system's, the cloud folder with every archive, another game's saves.
// Folders are told apart by identity: a bind mount, a link or another letter case is the folder.
#include "engine/savefolderrules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "common/errors.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/lineage.h"
#include "engine/restore.h"
#include "engine/safetysnapshots.h"
#include "engine/zip/zipreader.h"
#include "engine/zip/zipwriter.h"
#include "support/mounts.h"

namespace {

class SaveFolderRules : public TempEnvTest {
 protected:
  void SetUp() override {
    for (const char* folder : {"home/Documents", "home/Escritorio", "home/Desktop", "cloud/sub",
                               "saves/Zelda/profiles", "saves/Mario", "wine/drive_c/users/me"})
      QDir().mkpath(env.Path(folder));
    TempEnv::WriteFile(env.ConfigHome() + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
    QFile::link(env.Path("home/Documents"), env.Path("wine/drive_c/users/me/Documents"));
    games.append({"Zelda", "zelda.exe", env.Path("saves/Zelda")});
    games.append({"Mario", "mario.exe", env.Path("saves/Mario")});
    env.SetEnv("XDG_DATA_HOME", env.Path("home/.local/share"));
    env.SetEnv("XDG_CACHE_HOME", env.Path("home/.cache"));
    env.SetEnv("XDG_RUNTIME_DIR", env.Path("runtime"));
    for (const char* folder : {"home/.config/Sorvane", "home/.local/state/Sorvane/snapshots", "runtime/bus"})
      QDir().mkpath(env.Path(folder));
  }
  QString cloud = env.Path("cloud");
  TGameList games;
};

TEST_F(SaveFolderRules, FoldersThatHoldOtherThingsThanOneGamesSavesAreRefusedWithTheReason) {
  struct Case {
    QString folder;
    const char* reason;  // a piece of the message; nullptr: accepted
  } cases[] = {
      {"/", "raíz"},
      {env.Home(), "es tu carpeta personal"},
      {env.Home() + "/", "es tu carpeta personal"},
      {env.Root(), "contiene tu carpeta personal"},
      {env.Path("home/Documents"), "es una carpeta personal del usuario"},
      {env.Path("home/Escritorio"), "es una carpeta personal del usuario"},  // from user-dirs.dirs
      {env.ConfigHome(), "es una carpeta personal del usuario"},
      {env.Path("wine/drive_c/users/me/Documents"), "es una carpeta personal del usuario"},  // a link
      {cloud, "es la carpeta de la nube"},
      {cloud + "/sub/new", "está dentro de la carpeta de la nube"},
      {env.Path("cloud/../cloud/sub"), "está dentro de la carpeta de la nube"},
      {env.Path("saves/Mario"), "es la carpeta de partidas guardadas del juego \"Mario\""},
      {env.Path("saves/Mario/x"), "está dentro de la carpeta de partidas guardadas del juego \"Mario\""},
      {env.Path("saves"), "contiene la carpeta de partidas guardadas del juego \"Mario\""},
      {env.Path("saves/Zelda"), nullptr},  // its own
      {env.Path("saves/Zelda/profiles"), nullptr},
      {env.Path("home/Documents/My Games/Zelda"), nullptr},
      {env.Path("wine/drive_c/users/me/Saved Games/Zelda"), nullptr},
      {env.Path("saves/Zelda2"), nullptr},  // a common start of the name is not a folder inside
      {env.Path("not/yet/there"), nullptr},
      // Sorvane's own folders, and everything inside them.
      {env.ConfigHome() + "/Sorvane", "es una carpeta propia de Sorvane"},
      {env.ConfigHome() + "/Sorvane/Juego", "está dentro de una carpeta propia de Sorvane"},
      {env.Path("home/.local/state/Sorvane"), "es una carpeta propia de Sorvane"},
      {env.Path("home/.local/state/Sorvane/snapshots/zelda.exe"),
       "está dentro de una carpeta propia de Sorvane"},
      {env.Path("home/.local/share/Sorvane/x"), "está dentro de una carpeta propia de Sorvane"},
      {env.Path("home/.cache/Sorvane"), "es una carpeta propia de Sorvane"},
      {env.ConfigHome() + "/registry", "es una carpeta propia de Sorvane"},  // the key store
      {env.ConfigDir() + "/registry/x", "está dentro de una carpeta propia de Sorvane"},
      {env.Path("home/.local/state"), "es una carpeta personal del usuario"},
      {env.Path("home/.local"), "contiene una carpeta personal del usuario"},
      {env.Path("home/.local/share/OtherGame"), nullptr},
      // The system's: these with everything inside them ...
      {"/dev", "es una carpeta del sistema"},
      {"/dev/shm", "está dentro de una carpeta del sistema"},
      {"/proc", "es una carpeta del sistema"},
      {"/proc/self/fdinfo", "está dentro de una carpeta del sistema"},
      {"/sys", "es una carpeta del sistema"},
      {"/run", "es una carpeta del sistema"},
      {"/run/Juego/x", "está dentro de una carpeta del sistema"},
      {env.Path("runtime"), "es una carpeta del sistema"},
      {env.Path("runtime/bus/new"), "está dentro de una carpeta del sistema"},
      {"/etc", "es una carpeta del sistema"},
      {"/etc/xdg/Juego", "está dentro de una carpeta del sistema"},
      {"/usr", "es una carpeta del sistema"},
      {"/usr/share/games/Juego", "está dentro de una carpeta del sistema"},
      {"/boot", "es una carpeta del sistema"},  // present or not
      // ... these only themselves: games keep saves below them.
      {"/var", "es una carpeta del sistema"},
      {"/tmp", "es una carpeta del sistema"},
      {"/var/games/Juego", nullptr},
      {"/tmp/Juego", nullptr},
  };
  for (const Case& c : cases) {
    const QString why = SaveFolderRefusal(c.folder, cloud, games, 0);
    if (!c.reason) {
      EXPECT_EQ(why, QString()) << c.folder.toStdString();
      continue;
    }
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason)))
        << c.folder.toStdString() << ": " << why.toStdString();
    EXPECT_TRUE(why.contains('"' + c.folder + '"')) << why.toStdString();
  }
  // A save folder above the cloud folder: checked as well from the settings' side.
  EXPECT_EQ(SaveFolderRefusal(env.Path("saves/Zelda"), env.Path("saves/Zelda/cloud"), games, 0).isEmpty(),
            false);
  EXPECT_TRUE(CloudFolderRefusal(env.Path("saves"), games).contains("\"Zelda\""));
  EXPECT_TRUE(CloudFolderRefusal(env.Path("saves/Mario/c"), games).contains("\"Mario\""));
  EXPECT_EQ(CloudFolderRefusal(cloud, games), QString());
  EXPECT_TRUE(CloudFolderRefusal("/etc", games).contains("es una carpeta del sistema"));
  EXPECT_TRUE(CloudFolderRefusal(env.ConfigHome() + "/Sorvane", games).contains("carpeta propia de Sorvane"));
}

// "link/.." is the folder beside the link's target, as the kernel walks it, never the folder
// beside the link: the backup reads, the restore writes and the digest sums that one folder, and
// the rules judge it.
TEST_F(SaveFolderRules, APathThroughALinkAndDotDotNamesOneFolderForEveryJob) {
  const QString physical = env.Path("real/G"), lexical = env.Path("via/G");
  TempEnv::WriteFile(physical + "/physical.sav", "the folder the kernel reaches");
  TempEnv::WriteFile(lexical + "/beside-the-link.sav", "another folder");
  QDir().mkpath(env.Path("real/target"));
  QFile::link(env.Path("real/target"), env.Path("via/link"));
  const QString typed = env.Path("via/link/../G");
  EXPECT_EQ(ResolvedSaveFolder(typed), physical);
  EXPECT_EQ(ResolvedSaveFolder(env.Path("via/link/../G/new/../x")), physical + "/x");
  EXPECT_EQ(SaveFolderDigest(typed), SaveFolderDigest(physical));
  EXPECT_NE(SaveFolderDigest(typed), SaveFolderDigest(lexical));
  // Another game's folder reached that way is that game's folder.
  TGameList two{{"Physical", "p.exe", physical}, {"Typed", "t.exe", typed}};
  EXPECT_TRUE(SaveFolderRefusal(typed, cloud, two, 1).contains("\"Physical\"")) << "judged the wrong folder";

  Computer pc(env.Path("data"), cloud);
  pc.AddGame("Zelda", "zelda.exe", typed);
  BackupGame(pc.State, 0);
  const QStringList archives = QDir(cloud).entryList({"SVA-zelda.exe*.zip"}, QDir::Files);
  ASSERT_EQ(archives.size(), 1);
  QStringList packed;
  for (const ZipEntry& e : ListArchive(cloud + '/' + archives.first())) packed << e.name;
  EXPECT_TRUE(packed.contains("physical.sav")) << packed.join(' ').toStdString();
  EXPECT_FALSE(packed.contains("beside-the-link.sav")) << packed.join(' ').toStdString();

  const QString archive = cloud + "/SVA-zelda.exe(2401010000).zip";
  TempEnv::WriteFile(archive, MakeZip({{"restored.sav", "from the cloud"}}));
  pc.State.GameList[0].Backups = {At(2024, 1, 1, 0, 0)};
  const auto besideBefore = SnapshotFolder(lexical);
  DoRestoreGame(pc.State, 0, 0);
  EXPECT_TRUE(QFile::exists(physical + "/restored.sav"));
  EXPECT_FALSE(QFile::exists(physical + "/physical.sav"));
  EXPECT_EQ(SnapshotFolder(lexical), besideBefore);
}

// The safety copies taken before a restore live in $XDG_STATE_HOME: a cloud folder around it, or
// inside it, would send them to every computer.
TEST_F(SaveFolderRules, SafetyCopiesNeverGoIntoTheCloudFolder) {
  EXPECT_TRUE(CloudFolderRefusal(env.Path("home/.local"), {}).contains("estado de este ordenador"));
  EXPECT_TRUE(
      CloudFolderRefusal(env.Path("home/.local/state/Dropbox"), {}).contains("estado de este ordenador"));
  EXPECT_EQ(SafetySnapshotsInCloudRefusal(cloud), QString());

  env.SetEnv("XDG_STATE_HOME", cloud + "/sub/state");
  const QString why = CloudFolderRefusal(cloud, games);
  EXPECT_TRUE(why.contains("contiene la carpeta del estado de este ordenador")) << why.toStdString();
  TempEnv::WriteFile(env.Path("saves/Zelda/slot.sav"), "saves");
  const auto before = SnapshotFolder(cloud);
  EXPECT_THROW(TakeSafetySnapshot(games[0], LinkRules(cloud, games, 0)), EFileError);
  EXPECT_EQ(SnapshotFolder(cloud), before);
}

// A bind mount of a folder is that folder, whatever path it is reached by.
TEST_F(SaveFolderRules, ABindMountOfAProtectedFolderIsRefusedAsThatFolder) {
  SKIP_UNLESS_MOUNTS();
  testmounts::ScopedMount documents, theCloud, mario;
  std::string error;
  for (const char* onto : {"saves/Docs", "saves/Cloud", "saves/Mario2"}) QDir().mkpath(env.Path(onto));
  ASSERT_TRUE(documents.Bind(env.Path("home/Documents"), env.Path("saves/Docs"), error)) << error;
  ASSERT_TRUE(theCloud.Bind(cloud, env.Path("saves/Cloud"), error)) << error;
  ASSERT_TRUE(mario.Bind(env.Path("saves/Mario"), env.Path("saves/Mario2"), error)) << error;
  EXPECT_TRUE(
      SaveFolderRefusal(env.Path("saves/Docs"), cloud, games, 0).contains("carpeta personal del usuario"));
  EXPECT_TRUE(
      SaveFolderRefusal(env.Path("saves/Cloud"), cloud, games, 0).contains("es la carpeta de la nube"));
  EXPECT_TRUE(SaveFolderRefusal(env.Path("saves/Mario2"), cloud, games, 0).contains("\"Mario\""));
  EXPECT_TRUE(CloudFolderRefusal(env.Path("saves/Mario2"), games).contains("\"Mario\""));
  // The engine refuses it before a job, too.
  games[0].SaveFolder = env.Path("saves/Docs");
  EXPECT_THROW(CheckSaveFolderOrRaise(cloud, games, 0), EFileError);
}

// On a file system that ignores letter case, "CLOUD" is the cloud folder and "GAMES/G" is the
// folder of the game at "games/g", though the kernel hands back the names as typed.
TEST_F(SaveFolderRules, AnotherLetterCaseOnACaseInsensitiveFileSystemIsTheSameFolder) {
  SKIP_UNLESS_MOUNTS();
  const QString mkfs = QStandardPaths::findExecutable("mkfs.exfat", {"/usr/sbin", "/sbin"});
  const QString fuse = QStandardPaths::findExecutable("mount.exfat-fuse", {"/usr/sbin", "/sbin"});
  const QString losetup = QStandardPaths::findExecutable("losetup", {"/usr/sbin", "/sbin"});
  if (mkfs.isEmpty() || fuse.isEmpty() || losetup.isEmpty())
    GTEST_SKIP() << "needs mkfs.exfat, mount.exfat-fuse (exfatprogs, exfat-fuse) and losetup";
  const QString image = env.Path("exfat.img"), mnt = env.Path("exfat");
  QDir().mkpath(mnt);
  {
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(8 << 20));
  }
  QProcess format;
  format.start(mkfs, {image});
  ASSERT_TRUE(format.waitForFinished() && format.exitCode() == 0)
      << format.readAllStandardError().toStdString();
  QProcess attach;
  attach.start(losetup, {"-f", "--show", image});
  if (!attach.waitForFinished() || attach.exitCode() != 0)
    GTEST_SKIP() << "no loop device: " << attach.readAllStandardError().toStdString();
  const QString loop = QString::fromUtf8(attach.readAllStandardOutput()).trimmed();
  struct Detach {
    QString losetup, loop, mnt;
    ~Detach() {
      testmounts::Unmount(mnt);
      QProcess::execute(losetup, {"-d", loop});
    }
  } detach{losetup, loop, mnt};
  ASSERT_EQ(QProcess::execute(fuse, {loop, mnt}), 0);
  ASSERT_TRUE(QDir().mkpath(mnt + "/Cloud") && QDir().mkpath(mnt + "/games/g"));
  ASSERT_TRUE(QFileInfo(mnt + "/CLOUD").isDir()) << "the file system does not ignore case";

  const QString exCloud = mnt + "/Cloud";
  const TGameList onIt{{"Small", "g.exe", mnt + "/games/g"}};
  EXPECT_TRUE(SaveFolderRefusal(mnt + "/CLOUD", exCloud, onIt).contains("es la carpeta de la nube"));
  EXPECT_TRUE(
      SaveFolderRefusal(mnt + "/CLOUD/new", exCloud, onIt).contains("dentro de la carpeta de la nube"));
  EXPECT_TRUE(SaveFolderRefusal(mnt + "/GAMES/G", exCloud, onIt).contains("del juego \"Small\""));
  EXPECT_TRUE(SaveFolderRefusal(mnt + "/Games", exCloud, onIt).contains("\"Small\""));
  EXPECT_TRUE(CloudFolderRefusal(mnt + "/GAMES/G/c", onIt).contains("\"Small\""));
  EXPECT_EQ(SaveFolderRefusal(mnt + "/games/h", exCloud, onIt), QString());
  EXPECT_EQ(ResolvedSaveFolder(mnt + "/GAMES/G"), mnt + "/games/g");
}

// The engine refuses again before it packs or replaces anything: a list written by hand or by an
// older version may hold such a folder.
TEST_F(SaveFolderRules, NoBackupOrRestoreTouchesARefusedFolder) {
  Computer pc(env.Path("data"), cloud);
  RGameList& game = pc.AddGame("Zelda", "zelda.exe", cloud + "/sub");
  TempEnv::WriteFile(cloud + "/SVA-other.exe(2401010000).zip", "another game's archive");
  EXPECT_THROW(BackupGame(pc.State, 0), EFileError);
  EXPECT_EQ(QDir(cloud).entryList(QDir::Files | QDir::Hidden), QStringList{"SVA-other.exe(2401010000).zip"});

  const QString archive = cloud + "/SVA-zelda.exe(2401010000).zip";
  WriteArchive(archive, {});
  game.SaveFolder = cloud;
  game.Backups = {At(2024, 1, 1, 0, 0)};
  ScriptedPrompts yes;
  yes.answer = [](const QString&, const QString&) { return true; };
  try {
    DoRestoreGame(pc.State, 0, 0);
    ADD_FAILURE() << "restored into the cloud folder";
  } catch (const EFileError& e) {
    EXPECT_TRUE(e.Text().contains("es la carpeta de la nube")) << e.what();
  }
  EXPECT_THROW(RestoreGame(pc.State, yes, 0, 0), EFileError);
  EXPECT_TRUE(yes.asked.isEmpty());
  EXPECT_TRUE(QFile::exists(archive));
  EXPECT_TRUE(QFile::exists(cloud + "/SVA-other.exe(2401010000).zip"));
}

}  // namespace
