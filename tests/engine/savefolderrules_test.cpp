// A save folder may never be a folder whose contents a restore must not replace: the user's own
// folders, the cloud folder with every archive, another game's saves.
#include "engine/savefolderrules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/errors.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/restore.h"
#include "engine/zip/zipwriter.h"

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
