// A restore onto a folder that ignores letter case (exFAT here): an archive with names that differ
// only in case would keep one of each pair without a word, so it is refused before the question.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/archivename.h"
#include "common/errors.h"
#include "engine/enginetestsupport.h"
#include "engine/restore.h"
#include "support/fusemounts.h"
#include "ziptools.h"

namespace {

class LetterCaseRestoreTest : public TempEnvTest {
 protected:
  void SetUp() override {
    QDir().mkpath(mount);
    QDir().mkpath(env.Path("image"));
    if (const std::string why = testmounts::CannotMountFuseReason(testmounts::FuseKind::Exfat); !why.empty())
      GTEST_SKIP() << why;
    std::string error;
    ASSERT_TRUE(exfat.Mount(testmounts::FuseKind::Exfat, env.Path("image"), mount, error)) << error;
    RGameList& game = pc.AddGame("Zelda", "zelda.exe", save);
    game.LastSave = At(2024, 1, 12, 8, 15);
    game.Backups = {At(2024, 1, 10, 9, 0), archiveTime};
  }
  void PutArchive(const QList<TestZipEntry>& entries) {
    TempEnv::WriteFile(cloud + u'/' + BackupFileName("zelda.exe", archiveTime), MakeZip(entries));
  }

  QString cloud = env.Path("cloud");
  QString mount = env.Path("exfat");
  QString save = env.Path("exfat/Games/Zelda");
  TDateTime archiveTime = At(2024, 1, 16, 10, 0);
  Computer pc{env.Path("data"), cloud};
  testmounts::FuseMount exfat;  // after the folders: goes first
};

TEST_F(LetterCaseRestoreTest, NamesThatDifferOnlyInCaseAreRefusedBeforeTheQuestionWhereverTheyAre) {
  const struct Case {
    const char* what;
    QList<TestZipEntry> entries;
    QStringList shown;
  } cases[] = {
      {"two files", {{"Save.dat", "one"}, {"save.dat", "two"}}, {"\"Save.dat\"", "\"save.dat\""}},
      {"two folders",
       {{"Slot/a.sav", "a"}, {"keep.sav", "k"}, {"slot/b.sav", "b"}},
       {"\"Slot/a.sav\"", "\"slot/b.sav\""}},
  };
  // Missing first (its nearest folder is asked), then there with a file of its own.
  for (const bool exists : {false, true}) {
    if (exists) TempEnv::WriteFile(save + "/mine.sav", "mine");
    for (const Case& c : cases) {
      PutArchive(c.entries);
      const auto before = SnapshotFolder(mount);
      ScriptedPrompts prompts;
      prompts.answer = [](const QString&, const QString&) { return true; };
      QString error;
      try {
        RestoreGame(pc.State, prompts, 0, 1);
        ADD_FAILURE() << "no error: " << c.what;
      } catch (const EFileError& e) {
        error = e.Text();
      }
      EXPECT_TRUE(prompts.asked.isEmpty()) << c.what;
      for (const QString& name : c.shown)
        EXPECT_TRUE(error.contains(name)) << c.what << ": " << error.toStdString();
      EXPECT_TRUE(error.contains("(2 en total)")) << error.toStdString();
      EXPECT_EQ(SnapshotFolder(mount), before) << c.what;
    }
  }
}

TEST_F(LetterCaseRestoreTest, AnArchiveWithoutSuchNamesIsRestoredThere) {
  PutArchive({{"Save.dat", "one"}, {"Slot/a.sav", "a"}, {"other/b.sav", "b"}});
  DoRestoreGame(pc.State, 0, 1);
  EXPECT_EQ(ReadTree(save),
            (QMap<QString, QByteArray>{{"Save.dat", "one"}, {"Slot/a.sav", "a"}, {"other/b.sav", "b"}}));
}

}  // namespace
