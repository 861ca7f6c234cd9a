// Where a walk below a save folder stops: the roots of other mounts, and links into the system's
// own files.
#include "platform/mountpoints.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/folderfiles.h"
#include "support/mounts.h"
#include "support/tempenv.h"

namespace {
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

class MountPoints : public TempEnvTest {};

TEST_F(MountPoints, LinksIntoTheSystemsFilesAreKnownByWhereTheyLead) {
  QDir().mkpath(env.Path("links"));
  QDir().mkpath(env.Path("proc"));
  const QString here = env.Path("links");
  const struct {
    const char* name;
    QString target;
    bool system;
  } cases[] = {
      {"proc", "/proc", true},
      {"status", "/proc/self/status", true},
      {"sys", "/sys", true},
      {"null", "/dev/null", true},
      {"dev", "/dev/", true},
      {"chain", here + "/proc", true},  // a link to the link above
      {"relative", "../../../../../../../../../../../../../sys/kernel", true},
      {"gone", "/proc/self/no-such-entry", true},  // dangling, but by its words in /proc
      {"notdev", "/devices-not-there", false},
      {"procname", env.Path("proc"), false},  // only named like it
      {"back", "/proc/../" + env.Path("proc").mid(1), false},
      {"plain", env.Root(), false},
  };
  for (const auto& c : cases) ASSERT_TRUE(QFile::link(c.target, here + '/' + c.name)) << c.name;
  for (const auto& c : cases)
    EXPECT_EQ(platform::LeadsToSystemFiles(S(here + '/' + c.name)), c.system) << c.name;
}

TEST_F(MountPoints, APseudoFileSystemMountedAnywhereElseCountsByItsType) {
  SKIP_UNLESS_MOUNTS();
  const QString elsewhere = env.Path("elsewhere-proc");
  QDir().mkpath(elsewhere);
  ASSERT_EQ(::mount("proc", QFile::encodeName(elsewhere).constData(), "proc", 0, nullptr), 0);
  ASSERT_TRUE(QFile::link(elsewhere + "/self", env.Path("mounted")));
  EXPECT_TRUE(platform::LeadsToSystemFiles(S(env.Path("mounted"))));
  testmounts::Unmount(elsewhere);
}

TEST_F(MountPoints, AMountRootIsToldEvenForABindMountOfTheSameFileSystem) {
  SKIP_UNLESS_MOUNTS();
  QDir().mkpath(env.Path("top/plain"));
  QDir().mkpath(env.Path("top/bound"));
  QDir().mkpath(env.Path("top/tmp"));
  QDir().mkpath(env.Path("source"));
  ASSERT_TRUE(QFile::link(env.Path("source"), env.Path("top/link")));
  testmounts::ScopedMount bound, tmp;
  std::string why;
  ASSERT_TRUE(bound.Bind(env.Path("source"), env.Path("top/bound"), why)) << why;
  ASSERT_TRUE(tmp.Tmpfs(env.Path("top/tmp"), why)) << why;

  const int top = platform::OpenFolder(S(env.Path("top")), why);
  ASSERT_GE(top, 0) << why;
  platform::NodeInfo self;
  ASSERT_TRUE(platform::InspectAt(top, ".", false, self, why));
  const struct {
    const char* name;
    bool mountRoot;
  } cases[] = {{"plain", false}, {"bound", true}, {"tmp", true}, {"link", false}};
  for (const auto& c : cases) {
    platform::NodeInfo info;
    bool mountRoot = !c.mountRoot;
    ASSERT_TRUE(platform::InspectEntryAt(top, c.name, self.device, info, mountRoot, why)) << why;
    EXPECT_EQ(mountRoot, c.mountRoot) << c.name;
    platform::NodeInfo byStat;  // the same identity as a plain look gives
    ASSERT_TRUE(platform::InspectAt(top, c.name, false, byStat, why));
    EXPECT_EQ(info.device, byStat.device) << c.name;
    EXPECT_EQ(info.inode, byStat.inode) << c.name;
    EXPECT_EQ(info.type, byStat.type) << c.name;
  }
  ::close(top);
}
