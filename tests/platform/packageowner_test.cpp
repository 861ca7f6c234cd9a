// Which Debian package a file belongs to, from a dpkg info folder below the test's system root.
#include "platform/packageowner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/tempenv.h"

using platform::OwningPackage;

namespace {

class PackageOwnerTest : public TempEnvTest {
 protected:
  void SetUp() override {
    env.SetEnv("SORVANE_SYSTEM_ROOT", Root());
    // The real folder lies elsewhere and /opt leads to it, as on a system with a linked /opt.
    TempEnv::WriteFile(Root() + "/data/opt/Sorvane/Sorvane", "program");
    QFile::link(Root() + "/data/opt", Root() + "/opt");
  }
  QString Root() const { return env.Path("root"); }
  // As the running program knows its own path: with the links resolved.
  std::string Program() const { return (Root() + "/data/opt/Sorvane/Sorvane").toStdString(); }
  void List(const QString& name, const QByteArray& lines) {
    TempEnv::WriteFile(Root() + "/var/lib/dpkg/info/" + name, lines);
  }
};

}  // namespace

TEST_F(PackageOwnerTest, TheListThatNamesTheFileGivesThePackage) {
  const struct {
    const char* what;
    QString list;
    QByteArray lines;
    std::string owner;
  } cases[] = {
      {"as dpkg names it", "sorvane.list", "/.\n/opt\n/opt/Sorvane\n/opt/Sorvane/Sorvane\n", "sorvane"},
      {"with an architecture", "sorvane:amd64.list", "/opt/Sorvane/Sorvane\n", "sorvane"},
      {"by its resolved path", "sorvane.list", "/data/opt/Sorvane/Sorvane\n", "sorvane"},
      {"by the path on this machine", "sorvane.list",
       (QDir(Root()).canonicalPath() + "/data/opt/Sorvane/Sorvane\n").toUtf8(), "sorvane"},
      {"another package", "sorvane-nightly.list", "/opt/Sorvane/Sorvane\n", "sorvane-nightly"},
      {"only its folder", "sorvane.list", "/opt/Sorvane\n/opt/Sorvane/Sorvane.bak\n/opt/Sorvane/Sorvane/\n",
       ""},
      {"a file of the same name elsewhere", "sorvane.list", "/usr/bin/Sorvane\n", ""},
      {"no list file", "sorvane.md5sums", "0123  opt/Sorvane/Sorvane\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(Root() + "/var/lib/dpkg").removeRecursively();
    List("base-files.list", "/etc/issue\n/usr/bin\n");
    List(c.list, c.lines);
    EXPECT_EQ(OwningPackage(Program()), c.owner);
  }
}

TEST_F(PackageOwnerTest, WithoutDpkgOrAFileNothingOwnsIt) {
  EXPECT_EQ(OwningPackage(Program()), "");
  List("sorvane.list", "/opt/Sorvane/Sorvane\n");
  EXPECT_EQ(OwningPackage(""), "");
  env.UnsetEnv("SORVANE_SYSTEM_ROOT");  // the real system's records do not know the test's file
  EXPECT_EQ(OwningPackage(Program()), "");
}

TEST_F(PackageOwnerTest, TheProgramsOwnPackageIsAskedFirst) {
  List("aaa-diversions.list", "/opt/Sorvane/Sorvane\n");
  List("sorvane.list", "/opt/Sorvane/Sorvane\n");
  EXPECT_EQ(OwningPackage(Program()), "sorvane");
  EXPECT_EQ(OwningPackage(Program(), "other"), "aaa-diversions");
}
