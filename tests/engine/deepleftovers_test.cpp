// Work folders a failed restore left beside a save folder go at the next start however deep they
// are; one holding a mount point stays, and the start says so, with the mount untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/enginetestsupport.h"
#include "engine/interruptedwork.h"
#include "support/mounts.h"

namespace {

// depth folders below folder, each step relative to the one above, a file at the bottom.
void MakeChain(const QString& folder, int depth) {
  ASSERT_TRUE(QDir().mkpath(folder));
  int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < depth; ++level) {
    ASSERT_EQ(::mkdirat(fd, "sub", 0755), 0);
    const int next = ::openat(fd, "sub", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  const int file = ::openat(fd, "save.dat", O_WRONLY | O_CREAT, 0644);
  ::close(file);
  ::close(fd);
}

class DeepLeftoversTest : public TempEnvTest {
 protected:
  void SetUp() override { TempEnv::WriteFile(save + "/slot.sav", "mine"); }
  QString save = env.Path("saves/Zelda");
  QString work = env.Path("saves/.sorvane-restore-AbC123");
};

TEST_F(DeepLeftoversTest, AWorkFolderFarDeeperThanAPathCanNameGoesAtTheNextStart) {
  // 2,000 folders: about 8 KB of path, twice what a path may hold.
  MakeChain(work + "/new", 2000);
  const auto before = SnapshotFolder(save);
  EXPECT_EQ(CleanUpSaveFolder(save, "Zelda"), QStringList());
  EXPECT_FALSE(QFileInfo::exists(work));
  EXPECT_EQ(SnapshotFolder(save), before);
}

TEST_F(DeepLeftoversTest, AWorkFolderHoldingAMountPointStaysAndTheMountIsNotEmptied) {
  SKIP_UNLESS_MOUNTS();
  TempEnv::WriteFile(work + "/new/a/left.sav", "left");
  QDir().mkpath(work + "/new/mounted");
  testmounts::ScopedMount mount;
  std::string error;
  ASSERT_TRUE(mount.Tmpfs(work + "/new/mounted", error)) << error;
  TempEnv::WriteFile(work + "/new/mounted/other.txt", "not ours");
  const TreeSnapshot mounted = TreeSnapshot::Of(work + "/new/mounted");
  const QStringList notes = CleanUpSaveFolder(save, "Zelda");
  ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
  EXPECT_TRUE(notes[0].contains(work) && notes[0].contains("mount point")) << notes[0].toStdString();
  EXPECT_EQ(TreeSnapshot::Of(work + "/new/mounted").DifferenceFrom(mounted), "");
  EXPECT_FALSE(QFileInfo::exists(work + "/new/a"));
}

}  // namespace
