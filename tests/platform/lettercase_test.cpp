// Whether a folder ignores letter case: told by the file system's type, by the casefold flag, or
// by a probe where FUSE gives no type (exFAT through exfat-fuse).
#include "platform/lettercase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/fusemounts.h"
#include "support/tempenv.h"

namespace {

std::string S(const QString& s) { return QFile::encodeName(s).toStdString(); }

bool Ignores(const QString& folder) {
  bool ignores = false;
  std::string error;
  EXPECT_TRUE(platform::IgnoresLetterCase(S(folder), ignores, error))
      << folder.toStdString() << ": " << error;
  return ignores;
}

TEST(LetterCaseTest, AFolderThatTellsCaseApartSaysSoWhereverItIsAskedFrom) {
  TempEnv env;
  TempEnv::WriteFile(env.Path("Saves/Slot.dat"), "x");
  for (const QString& folder : {env.Path("Saves"), env.Path("Saves/missing/deeper"), env.Root()})
    EXPECT_FALSE(Ignores(folder)) << folder.toStdString();
}

TEST(LetterCaseTest, AnExfatFolderThroughFuseIgnoresCaseEmptyOrNotAndLeavesNoProbeBehind) {
  TempEnv env;
  const QString mount = env.Path("exfat");
  QDir().mkpath(mount);
  QDir().mkpath(env.Path("image"));
  if (const std::string why = testmounts::CannotMountFuseReason(testmounts::FuseKind::Exfat); !why.empty())
    GTEST_SKIP() << why;
  testmounts::FuseMount exfat;
  std::string error;
  ASSERT_TRUE(exfat.Mount(testmounts::FuseKind::Exfat, env.Path("image"), mount, error)) << error;
  // Empty: nothing to look a name up by, so a probe of its own is made and removed.
  EXPECT_TRUE(Ignores(mount));
  EXPECT_TRUE(Ignores(mount + "/Game/Saves"));  // where it will be made
  EXPECT_EQ(QDir(mount).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  ASSERT_TRUE(QDir().mkpath(mount + "/Game/Saves"));
  EXPECT_TRUE(Ignores(mount + "/Game/Saves"));
  EXPECT_TRUE(Ignores(mount + "/Game/Saves/missing"));
  EXPECT_EQ(QDir(mount).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"Game"});
}

}  // namespace
