// The Debian package installed over a SorvaneSetup installation in /opt/Sorvane takes it over:
// the maintainer script removes SorvaneSetup's record and menu entries, so that nothing is left
// pointing at the package's files once apt removes them. Run in a mount namespace where the
// machine's folders are throw-away ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <memory>

#include "buildsettings.h"
#include "platform/registry.h"
#include "support/mounts.h"
#include "support/tempenv.h"

namespace {

class PackageTakeover : public TempEnvTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the package's scripts run as root";
    SKIP_UNLESS_MOUNTS();
    for (const char* folder : {"/etc/xdg", "/usr/share/applications"}) {
      QDir().mkpath(env.Path("machine") + folder);
      mounts_.push_back(std::make_unique<testmounts::ScopedMount>());
      std::string error;
      ASSERT_TRUE(mounts_.back()->Bind(env.Path("machine") + folder, folder, error)) << error;
    }
    env.SetEnv("XDG_CONFIG_DIRS", "/etc/xdg");
  }
  void TearDown() override { mounts_.clear(); }

  // What SorvaneSetup leaves: the record, the installation entry (under the name an older version
  // used as well, so both are seen to go) and the two menu entries.
  static void InstalledBySetup(const std::string& folder) {
    platform::Registry reg(platform::RegRoot::LocalMachine);
    reg.OpenKey("\\SOFTWARE\\Tervalon\\Sorvane", true);
    reg.WriteString("Install Path", folder);
    reg.WriteString("Update Public Key", "00ff");
    reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sorvane", true);
    reg.WriteString("UninstallString", "\"" + folder + "/SorvaneSetup\" /uninstall");
    reg.OpenKey("\\SOFTWARE\\Tervalon\\Sorvane\\Installation", true);
    reg.WriteString("Removal Command", "\"" + folder + "/SorvaneSetup\" /uninstall");
    reg.OpenKey("\\Software\\Other", true);
    reg.WriteString("Kept", "yes");
    TempEnv::WriteFile("/usr/share/applications/Sorvane/Sorvane.desktop", "[Desktop Entry]\n");
    TempEnv::WriteFile("/usr/share/applications/Sorvane/Uninstall Sorvane.desktop", "[Desktop Entry]\n");
  }
  static int Configure() {
    return QProcess::execute("/bin/sh",
                             {QStringLiteral(SORVANE_SOURCE_DIR "/packaging/linux/postinst"), "configure"});
  }
  static bool Has(const std::string& key, const std::string& value) {
    platform::Registry reg(platform::RegRoot::LocalMachine);
    return reg.OpenKeyReadOnly(key) && reg.ValueExists(value);
  }

  std::vector<std::unique_ptr<testmounts::ScopedMount>> mounts_;
};

}  // namespace

TEST_F(PackageTakeover, TheRecordAndMenuEntriesOfSetupsInstallationInThePackagesFolderGo) {
  InstalledBySetup("/opt/Sorvane");
  ASSERT_EQ(Configure(), 0);
  EXPECT_FALSE(Has("\\SOFTWARE\\Tervalon\\Sorvane", "Install Path"));
  EXPECT_FALSE(platform::Registry(platform::RegRoot::LocalMachine)
                   .KeyExists("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sorvane"));
  EXPECT_FALSE(Has("\\SOFTWARE\\Tervalon\\Sorvane\\Installation", "Removal Command"));
  EXPECT_TRUE(Has("\\SOFTWARE\\Tervalon\\Sorvane", "Update Public Key"));
  EXPECT_TRUE(Has("\\Software\\Other", "Kept"));
  EXPECT_FALSE(QFileInfo::exists("/usr/share/applications/Sorvane"));
}

TEST_F(PackageTakeover, AnInstallationInAnotherFolderIsLeftAlone) {
  InstalledBySetup("/usr/local/Sorvane");
  const QByteArray store = TempEnv::ReadFile("/etc/xdg/registry/HKEY_LOCAL_MACHINE.reg");
  ASSERT_EQ(Configure(), 0);
  EXPECT_EQ(TempEnv::ReadFile("/etc/xdg/registry/HKEY_LOCAL_MACHINE.reg"), store);
  EXPECT_TRUE(QFileInfo::exists("/usr/share/applications/Sorvane/Uninstall Sorvane.desktop"));
}
