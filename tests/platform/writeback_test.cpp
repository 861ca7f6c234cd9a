// Whether a file being written can be written behind its end: yes on a local folder (not even
// asked) and on an rclone mount with a cache, no on an rclone mount without one. Either way the
// probe leaves the file empty and ready for its bytes in order.
#include "platform/writeback.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <optional>

#include "support/fusemounts.h"
#include "support/tempenv.h"

using namespace platform;
using testmounts::FuseKind;

TEST(WriteBack, TheProbeTellsWhereAFileCanBeWrittenBehindItsEndAndLeavesItEmpty) {
  TempEnv env;
  struct Place {
    std::optional<FuseKind> fuse;  // none: a folder in the test's temporary folder
    WriteBack expected;
  } places[] = {{std::nullopt, WriteBack::Possible},
                {FuseKind::RcloneCacheOff, WriteBack::NotPossible},
                {FuseKind::RcloneCacheWrites, WriteBack::Possible}};
  std::string skipped;
  int round = 0;
  for (const Place& p : places) {
    SCOPED_TRACE(p.fuse ? testmounts::FuseKindName(*p.fuse) : "local folder");
    const QString work = env.Path(QStringLiteral("fs%1").arg(round++)), folder = work + "/folder";
    QDir().mkpath(folder);
    testmounts::FuseMount mount;
    if (p.fuse) {
      if (const std::string why = testmounts::CannotMountFuseReason(*p.fuse); !why.empty()) {
        skipped += std::string(testmounts::FuseKindName(*p.fuse)) + ": " + why + "; ";
        continue;
      }
      std::string error;
      ASSERT_TRUE(mount.Mount(*p.fuse, work, folder, error)) << error;
    }
    const QByteArray path = QFile::encodeName(folder + "/file");
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string error;
    EXPECT_EQ(ProbeWriteBack(fd, error), p.expected) << error;
    struct stat st {};
    EXPECT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(write(fd, "contents", 8), 8);
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(TempEnv::ReadFile(QFile::decodeName(path)), "contents");
  }
  if (!skipped.empty()) GTEST_SKIP() << "file systems that cannot be mounted here: " << skipped;
}
