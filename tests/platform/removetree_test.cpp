// RemoveTree at depths no whole path can reach, with links and closed folders on the way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/rawfiles.h"
#include "support/mounts.h"
#include "support/tempenv.h"

namespace {

std::string S(const QString& s) { return QFile::encodeName(s).toStdString(); }

// Makes a chain of depth folders named "d" below root, calling at(fd, level) in each; every step
// relative to the folder above, as no path could name the deepest.
template <class At>
void MakeChain(const QString& root, int depth, At at) {
  int fd = ::open(S(root).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 1; level <= depth; ++level) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0) << level;
    fd = next;
    at(fd, level);
  }
  ::close(fd);
}

void WriteAt(int fd, const char* name) {
  const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "x", 1), 1);
  ::close(file);
}

class RemoveTreeTest : public TempEnvTest {};

TEST_F(RemoveTreeTest, RemovesATreeFarDeeperThanAPathCanNameWithoutFollowingLinks) {
  const QString outside = env.Path("outside");
  TempEnv::WriteFile(outside + "/keep.txt", "keep");
  const QString top = env.Path("tree");
  ASSERT_EQ(::mkdir(S(top).c_str(), 0755), 0);
  // 10,000 levels: about 20 KB of path, and far more folders than the removal holds open.
  MakeChain(top, 10000, [&](int fd, int level) {
    if (level % 997 == 0) WriteAt(fd, "file");
    if (level % 4999 == 0) {
      ASSERT_EQ(::symlinkat(S(outside).c_str(), fd, "link"), 0);
    }
    if (level == 6789) {
      // A folder that cannot be listed, as an extracted archive may leave one.
      ASSERT_EQ(::mkdirat(fd, "closed", 0755), 0);
      const int closed = ::openat(fd, "closed", O_RDONLY | O_DIRECTORY);
      WriteAt(closed, "inside");
      ::close(closed);
      ASSERT_EQ(::fchmodat(fd, "closed", 0, 0), 0);
    }
  });
  std::string error;
  ASSERT_TRUE(platform::RemoveTree(S(top), error)) << error;
  EXPECT_FALSE(QFileInfo::exists(top));
  EXPECT_EQ(TempEnv::ReadFile(outside + "/keep.txt"), "keep");
}

TEST_F(RemoveTreeTest, RemovesALinkOrFileItselfAndTakesAMissingPathAsDone) {
  const QString target = env.Path("target");
  TempEnv::WriteFile(target + "/a.txt", "a");
  const QString link = env.Path("link");
  ASSERT_EQ(::symlink(S(target).c_str(), S(link).c_str()), 0);
  std::string error;
  EXPECT_TRUE(platform::RemoveTree(S(link), error)) << error;
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(TempEnv::ReadFile(target + "/a.txt"), "a");
  EXPECT_TRUE(platform::RemoveTree(S(target + "/a.txt"), error)) << error;
  EXPECT_FALSE(QFileInfo::exists(target + "/a.txt"));
  EXPECT_TRUE(platform::RemoveTree(S(env.Path("missing")), error)) << error;
}

// Mounts below the tree: another file system (tmpfs), a folder of the same one bound in, and a
// file bound onto a name. None is entered or emptied; everything else goes, and the failure names
// one of them, so that a caller keeps the folder rather than emptying a mount.
TEST_F(RemoveTreeTest, MountsBelowTheTreeAreLeftWholeAndNamedAndTheRestGoes) {
  SKIP_UNLESS_MOUNTS();
  const QString top = env.Path("tree");
  const QString outside = env.Path("outside");
  TempEnv::WriteFile(outside + "/folder/kept.txt", "bound folder");
  TempEnv::WriteFile(outside + "/file.txt", "bound file");
  for (const char* f :
       {"a.txt", "x/y/z/deep.txt", "x/y/tmp/placeholder", "x/bound/placeholder", "x/y/file.txt", "w/v.txt"})
    TempEnv::WriteFile(top + '/' + f, "tree");
  testmounts::ScopedMount tmpfs, folder, file;
  std::string error;
  ASSERT_TRUE(tmpfs.Tmpfs(top + "/x/y/tmp", error)) << error;
  TempEnv::WriteFile(top + "/x/y/tmp/on.tmpfs", "tmpfs");
  ASSERT_TRUE(folder.Bind(outside + "/folder", top + "/x/bound", error)) << error;
  ASSERT_TRUE(file.Bind(outside + "/file.txt", top + "/x/y/file.txt", error)) << error;
  const TreeSnapshot outsideBefore = TreeSnapshot::Of(outside);
  const TreeSnapshot tmpfsBefore = TreeSnapshot::Of(top + "/x/y/tmp");

  EXPECT_FALSE(platform::RemoveTree(S(top), error));
  EXPECT_NE(error.find("mount point"), std::string::npos) << error;
  EXPECT_NE(error.find(S(top + "/x/")), std::string::npos) << error;
  EXPECT_EQ(TreeSnapshot::Of(outside).DifferenceFrom(outsideBefore), "");
  EXPECT_EQ(TreeSnapshot::Of(top + "/x/y/tmp").DifferenceFrom(tmpfsBefore), "");
  // What was not on the way to a mount is gone; the mounts and the folders that hold them stay.
  for (const char* gone : {"a.txt", "w", "x/y/z"}) EXPECT_FALSE(QFileInfo::exists(top + '/' + gone)) << gone;
  EXPECT_EQ(QDir(top + "/x/y").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            (QStringList{"file.txt", "tmp"}));

  // A mount point asked for itself is left as it is too.
  EXPECT_FALSE(platform::RemoveTree(S(top + "/x/y/tmp"), error));
  EXPECT_EQ(TreeSnapshot::Of(top + "/x/y/tmp").DifferenceFrom(tmpfsBefore), "");

  tmpfs.Release();
  folder.Release();
  file.Release();
  EXPECT_TRUE(platform::RemoveTree(S(top), error)) << error;
  EXPECT_FALSE(QFileInfo::exists(top));
  EXPECT_EQ(TreeSnapshot::Of(outside).DifferenceFrom(outsideBefore), "");
}

}  // namespace
