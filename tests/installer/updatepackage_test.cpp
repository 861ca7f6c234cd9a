// An update's download, handed to the installed SorvaneSetup: root reads only a private copy
// whose signature checks out with a key the user cannot set, and never runs the download.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>

#include "buildsettings.h"
#include "installer/setupstrings.h"
#include "installer/updatepackage.h"
#include "setupfixture.h"
#include "support/testkeypair.h"

namespace {

class UpdatePackageTest : public SetupTest {
 protected:
  void TrustKey(const KeyPair& keys) {
    platform::Registry reg(platform::RegRoot::LocalMachine);
    reg.OpenKey(SettingsRegistryKey.toStdString(), true);
    reg.WriteString("Update Public Key", keys.PublicHex().toStdString());
  }
  PackageRequest Request(const QString& file, const QString& signature) {
    return PackageRequestOf({"/update", "/package=" + file, "/signature=" + signature});
  }
  KeyPair keys;
};

}  // namespace

TEST_F(UpdatePackageTest, OnlyAPrivateCopyWhoseSignatureChecksOutIsOffered) {
  const QByteArray data = "the update's bytes";
  const QString download = env.Path("user/SorvaneSetup");
  TempEnv::WriteFile(download, data);
  const QByteArray key = keys.Public;

  {
    UpdatePackage good(Request(download, keys.SignHex(data)), key);
    EXPECT_EQ(good.Error(), QString());
    ASSERT_FALSE(good.CheckedCopy().isEmpty());
    EXPECT_NE(good.CheckedCopy(), download);
    EXPECT_EQ(TempEnv::ReadFile(good.CheckedCopy()), data);
    // Nobody else can reach the copy, nor swap its folder.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(good.CheckedCopy()).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
  }

  KeyPair other;
  TempEnv::WriteFile(env.Path("user/real"), data);
  ASSERT_TRUE(QFile::link(env.Path("user/real"), env.Path("user/link")));
  const struct {
    const char* what;
    PackageRequest request;
    QByteArray key;
  } refused[] = {
      {"signed by another key", Request(download, other.SignHex(data)), key},
      {"other bytes", Request(download, keys.SignHex("other bytes")), key},
      {"no key on this computer", Request(download, keys.SignHex(data)), QByteArray()},
      {"no signature", PackageRequestOf({"/update", "/package=" + download}), key},
      {"a link in the file's place", Request(env.Path("user/link"), keys.SignHex(data)), key},
      {"no file", Request(env.Path("user/none"), keys.SignHex(data)), key},
  };
  for (const auto& r : refused) {
    UpdatePackage package(r.request, r.key);
    EXPECT_EQ(package.CheckedCopy(), QString()) << r.what;
    EXPECT_TRUE(package.Error().startsWith(rsDamagedPackage(QString()))) << r.what;
  }
}

// Run for a user, root reads the user's download only as the user could: a file the user cannot
// read, or a FIFO that would hold the reader, gives nothing to check.
TEST_F(UpdatePackageTest, ForAUserTheDownloadIsReadWithTheUsersRights) {
  if (geteuid() != 0) GTEST_SKIP() << "only root works for another account";
  ASSERT_EQ(chmod(QFile::encodeName(env.Root()).constData(), 0755), 0);
  env.SetEnv("SUDO_UID", "65534");
  const QByteArray data = "the update's bytes";
  const QString download = env.Path("user/SorvaneSetup");
  TempEnv::WriteFile(download, data);
  const QByteArray file = QFile::encodeName(download);
  ASSERT_EQ(chmod(file.constData(), 0644), 0);
  {
    UpdatePackage readable(Request(download, keys.SignHex(data)), keys.Public);
    EXPECT_EQ(readable.Error(), QString());
    EXPECT_EQ(TempEnv::ReadFile(readable.CheckedCopy()), data);
  }
  ASSERT_EQ(chmod(file.constData(), 0600), 0);  // root's alone
  {
    UpdatePackage rootsOnly(Request(download, keys.SignHex(data)), keys.Public);
    EXPECT_EQ(rootsOnly.CheckedCopy(), QString());
    EXPECT_EQ(rootsOnly.Error(), rsDamagedPackage(rsMissingFile(download)));
  }
  ASSERT_EQ(unlink(file.constData()), 0);
  ASSERT_EQ(mkfifo(file.constData(), 0666), 0);
  UpdatePackage fifo(Request(download, keys.SignHex(data)), keys.Public);
  EXPECT_EQ(fifo.CheckedCopy(), QString());
}

TEST_F(UpdatePackageTest, TheKeyComesOnlyFromWhereOnlyRootWrites) {
  if (geteuid() != 0) GTEST_SKIP() << "the machine's key store is root's only when root made it";
  if (!QStringLiteral(SORVANE_UPDATE_PUBLIC_KEY).isEmpty()) GTEST_SKIP() << "this build carries its own key";
  EXPECT_EQ(TrustedUpdateKey(), QByteArray());
  TrustKey(keys);
  ASSERT_EQ(chmod(QFile::encodeName(env.Root()).constData(), 0755), 0);
  EXPECT_EQ(TrustedUpdateKey(), keys.Public);
  // A store that somebody else could have written is not believed.
  ASSERT_EQ(chmod(QFile::encodeName(env.ConfigDir()).constData(), 0777), 0);
  EXPECT_EQ(TrustedUpdateKey(), QByteArray());
  ASSERT_EQ(chmod(QFile::encodeName(env.ConfigDir()).constData(), 0755), 0);
  ASSERT_EQ(chown(QFile::encodeName(env.ConfigDir() + "/registry/HKEY_LOCAL_MACHINE.reg").constData(), 65534, 0),
            0);
  EXPECT_EQ(TrustedUpdateKey(), QByteArray());
}

// The installed SorvaneSetup, given the self-contained download, installs what it carries.
TEST_F(UpdatePackageTest, TheInstalledSetupInstallsASignedDownloadWithoutRunningIt) {
  if (geteuid() != 0) GTEST_SKIP() << "SorvaneSetup installs only as root";
  if (!QStringLiteral(SORVANE_UPDATE_PUBLIC_KEY).isEmpty()) GTEST_SKIP() << "this build carries its own key";
  TrustKey(keys);
  const QString bundle = QStringLiteral(SORVANE_DIST_DIR "/SorvaneSetup");
  const QString download = env.Path("user/SorvaneSetup");
  QDir().mkpath(env.Path("user"));
  ASSERT_TRUE(QFile::copy(bundle, download));
  // The installed one: a plain SorvaneSetup with nothing beside it to install.
  QDir().mkpath(env.Path("installed"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(SORVANE_BIN_DIR "/SorvaneSetup"), env.Path("installed/SorvaneSetup")));
  const QString folder = env.Path("prefix/Sorvane");
  QDir().mkpath(env.Path("prefix"));
  RegisterInstallation(folder);

  QProcess setup;
  setup.setStandardOutputFile(QProcess::nullDevice());
  setup.setStandardErrorFile(QProcess::nullDevice());
  setup.start(env.Path("installed/SorvaneSetup"),
              {"/update", "/package=" + download, "/signature=" + keys.SignHex(TempEnv::ReadFile(download))});
  ASSERT_TRUE(setup.waitForFinished(60000)) << "SorvaneSetup did not end";
  EXPECT_EQ(setup.exitCode(), 0);
  // The download carries the program stripped, as users get it.
  EXPECT_EQ(TempEnv::ReadFile(folder + "/Sorvane"), TempEnv::ReadFile(QStringLiteral(SORVANE_DIST_DIR "/stripped/Sorvane")));
  // The installed Sorvane waits at its development-version warning.
  for (int round = 0; round < 100; ++round) {
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == folder + "/Sorvane") kill(pid.toInt(), SIGKILL);
    QThread::msleep(20);
  }
}
