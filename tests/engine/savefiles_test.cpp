// Which files of a save folder a backup packs, and in which order.
#include "engine/savefiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/tempenv.h"
#include "ziptools.h"

namespace {

class SaveFilesTest : public TempEnvTest {};

TEST_F(SaveFilesTest, ListsFilesFolderByFolderFollowingLinksButNotLoopsHiddenFoldersOrSpecialFiles) {
  QString save = env.Path("save");
  for (const char* name : {"b.sav", "a.sav", ".hidden.sav", "profiles/slot1.sav", "profiles/deep/x.sav",
                           "profiles/.cache/skip.sav", ".config/skip.sav", "zeta/z.sav"})
    TempEnv::WriteFile(save + "/" + name, name);
  QDir().mkpath(save + "/empty");
  ASSERT_TRUE(QFile::link(save, save + "/profiles/loop"));          // a cycle back to the top
  ASSERT_TRUE(QFile::link(save + "/zeta", save + "/zeta/self"));    // and one to itself
  ASSERT_TRUE(QFile::link(save + "/zeta", save + "/zlink"));        // a link to a folder is followed
  ASSERT_TRUE(QFile::link(save + "/a.sav", save + "/c-link.sav"));  // a link to a file is followed
  ASSERT_TRUE(QFile::link(save + "/nothing", save + "/dangling.sav"));
  ASSERT_EQ(RunTool("mkfifo", {save + "/pipe"}).exitCode, 0);

  QList<ZipSource> listed = ListSaveFiles(save);

  QStringList names;
  for (const ZipSource& s : listed) {
    names.append(QString::fromUtf8(s.name));
    EXPECT_EQ(s.path, QFile::encodeName(save) + "/" + s.name);
  }
  EXPECT_EQ(names, QStringList({".hidden.sav", "a.sav", "b.sav", "c-link.sav", "profiles/slot1.sav",
                                "profiles/deep/x.sav", "zeta/z.sav", "zlink/z.sav"}));
  EXPECT_EQ(TempEnv::ReadFile(QString::fromUtf8(listed[3].path)), "a.sav");
}

TEST_F(SaveFilesTest, MissingOrEmptyFolderGivesNothing) {
  QDir().mkpath(env.Path("empty/sub"));
  EXPECT_TRUE(ListSaveFiles(env.Path("missing")).isEmpty());
  EXPECT_TRUE(ListSaveFiles(env.Path("empty")).isEmpty());
  EXPECT_TRUE(ListSaveFiles(QString()).isEmpty());
}

}  // namespace
