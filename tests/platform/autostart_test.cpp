// The log-in entry as the desktop reads it: real files under a temporary XDG_CONFIG_HOME and
// XDG_CONFIG_DIRS.
#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "platform/instancelock.h"
#include "support/tempenv.h"

using namespace platform;

namespace {
// Both entries bear the same file name, one in the user's folder and one in the machine-wide
// folder, so a test can put down either or both and see which one decides the state.
class Autostart : public TempEnvTest {
 protected:
  QString UserEntry() const { return env.ConfigHome() + "/autostart/Sorvane.desktop"; }
  QString SystemEntry() const { return env.ConfigDir() + "/autostart/Sorvane.desktop"; }
  bool Enable(bool on) {
    return SetAutostart("Sorvane", on, "/opt/My Apps/Sorvane", "Sorvane", "/minimized");
  }
};
}  // namespace

TEST_F(Autostart, SwitchedOnWritesAnEntryWithMinimizedAndOffRemovesIt) {
  EXPECT_EQ(GetAutostart("Sorvane"), AutostartState::Absent);
  ASSERT_TRUE(Enable(true)) << "the autostart folder does not exist yet and is made";
  EXPECT_EQ(GetAutostart("Sorvane"), AutostartState::Enabled);
  // The whole file is compared, so an added key or a changed order fails here. Exec is a command
  // line and quotes the path because of its blank; TryExec names one file and takes the path bare.
  EXPECT_EQ(TempEnv::ReadFile(UserEntry()),
            "[Desktop Entry]\nType=Application\nName=Sorvane\nExec=\"/opt/My Apps/Sorvane\" /minimized\n"
            "TryExec=/opt/My Apps/Sorvane\nTerminal=false\n");
  ASSERT_TRUE(Enable(false));
  EXPECT_FALSE(QFile::exists(UserEntry()));
  EXPECT_EQ(GetAutostart("Sorvane"), AutostartState::Absent);
  EXPECT_TRUE(Enable(false)) << "nothing to remove is no failure";
}

TEST_F(Autostart, AnEntrySwitchedOffByTheDesktopIsHonoured) {
  // Blanks around the equals sign do not hide the key in the third row. The last row stays Enabled
  // because its Hidden stands in another group, and only the keys of [Desktop Entry] count.
  const std::pair<const char*, AutostartState> cases[] = {
      {"[Desktop Entry]\nExec=x\nHidden=true\n", AutostartState::DisabledByUser},
      {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n", AutostartState::DisabledByUser},
      {"[Desktop Entry]\nExec=x\nHidden = true\n", AutostartState::DisabledByUser},
      {"[Desktop Entry]\nExec=x\nHidden=false\nX-GNOME-Autostart-enabled=true\n", AutostartState::Enabled},
      {"[Desktop Entry]\nExec=x\n[Desktop Action Other]\nHidden=true\n", AutostartState::Enabled},
  };
  for (const auto& [entry, state] : cases) {
    TempEnv::WriteFile(UserEntry(), entry);
    EXPECT_EQ(GetAutostart("Sorvane"), state) << entry;
  }
  ASSERT_TRUE(Enable(true)) << "switched on again only when asked";
  EXPECT_EQ(GetAutostart("Sorvane"), AutostartState::Enabled);
}

TEST_F(Autostart, AMachineWideEntryIsSwitchedOffForTheUserAndLeftAlone) {
  const QByteArray system = "[Desktop Entry]\nType=Application\nName=Sorvane\nExec=/opt/Sorvane/Sorvane\n";
  TempEnv::WriteFile(SystemEntry(), system);
  EXPECT_EQ(GetAutostart("Sorvane"), AutostartState::Enabled);
  // Having no user entry would not be enough here: the machine-wide one would still start the
  // program. Switching off therefore writes a user entry of the same name that overrides it, and
  // the state becomes DisabledByUser, not Absent.
  ASSERT_TRUE(Enable(false));
  EXPECT_EQ(GetAutostart("Sorvane"), AutostartState::DisabledByUser);
  // The newlines on both sides make sure that Hidden=true is a whole line of its own.
  EXPECT_TRUE(TempEnv::ReadFile(UserEntry()).contains("\nHidden=true\n"));
  EXPECT_EQ(TempEnv::ReadFile(SystemEntry()), system);
}

TEST(InstanceLock, ASecondHolderIsKeptOutAndTheLockLivesInTheRuntimeFolder) {
  TempEnv env;
  env.SetEnv("XDG_RUNTIME_DIR", env.Path("run"));
  QDir().mkpath(env.Path("run"));
  EXPECT_EQ(InstanceLockPath("SorvaneTest"), env.Path("run/SorvaneTest.lock").toStdString());
  ASSERT_EQ(LockInstance("SorvaneTest"), InstanceLock::Taken);
  // The same process asks again and is still refused: LockInstance does not count an earlier
  // success as its own, unlike a second Take on one InstanceLockHolder.
  EXPECT_EQ(LockInstance("SorvaneTest"), InstanceLock::HeldElsewhere);
  EXPECT_EQ(LockInstance("SorvaneOther"), InstanceLock::Taken);

  // Without a runtime folder: the temporary folder, under the user's id.
  env.UnsetEnv("XDG_RUNTIME_DIR");
  env.SetEnv("SORVANE_SYSTEM_ROOT", env.Path("sys"));  // no /run/user/<uid> either
  EXPECT_EQ(InstanceLockPath("SorvaneTest"),
            env.Path("tmp").toStdString() + "/SorvaneTest-" + std::to_string(::geteuid()) + ".lock");
  // A link planted at the lock's name is never followed.
  QDir().mkpath(env.Path("tmp"));
  // The link points to a file that does not exist. Opening the lock through it with leave to
  // create would make that file, which is what the last check looks for.
  ASSERT_TRUE(QFile::link(env.Path("elsewhere"), QString::fromStdString(InstanceLockPath("SorvaneLink"))));
  EXPECT_EQ(LockInstance("SorvaneLink"), InstanceLock::Unavailable);
  EXPECT_FALSE(QFile::exists(env.Path("elsewhere")));
}

// A start without the session's variables (from an installer, cron, su) finds the lock of the
// session's copy in the folder the system made for the user.
TEST(InstanceLock, WithoutTheSessionsVariablesTheUsersSystemRuntimeFolderIsUsed) {
  TempEnv env;
  env.UnsetEnv("XDG_RUNTIME_DIR");
  env.SetEnv("SORVANE_SYSTEM_ROOT", env.Path("sys"));
  const QString own = env.Path("sys/run/user/" + QString::number(::geteuid()));
  QDir().mkpath(own);
  // Only the owner may enter, which the folder needs to be accepted; the wider permissions set
  // further down turn it away.
  ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  EXPECT_EQ(InstanceLockPath("SorvaneTest"), (own + "/SorvaneTest.lock").toStdString());
  env.SetEnv("XDG_RUNTIME_DIR", own);
  // Both ways must give the same path, or a start with the variable and one without it would take
  // two different locks and run side by side.
  EXPECT_EQ(InstanceLockPath("SorvaneTest"), (own + "/SorvaneTest.lock").toStdString());
  env.UnsetEnv("XDG_RUNTIME_DIR");
  // One that others may enter is not the system's per-user folder.
  ASSERT_TRUE(QFile::setPermissions(
      own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
  // The fallback name carries the user's id, since the temporary folder may be shared and two
  // users must not meet at one lock.
  EXPECT_EQ(InstanceLockPath("SorvaneTest"),
            env.Path("tmp").toStdString() + "/SorvaneTest-" + std::to_string(::geteuid()) + ".lock");
}

TEST(InstanceLock, AHolderKeepsOthersOutUntilItGoes) {
  TempEnv env;
  env.SetEnv("XDG_RUNTIME_DIR", env.Path("run"));
  QDir().mkpath(env.Path("run"));
  // Held by pointer so that the test can end the holder at a moment of its choosing; its
  // destruction is what frees the lock.
  auto first = std::make_unique<InstanceLockHolder>("SorvaneHeld");
  ASSERT_EQ(first->Take(), InstanceLock::Taken);
  EXPECT_EQ(first->Take(), InstanceLock::Taken);  // still its own
  InstanceLockHolder second("SorvaneHeld");
  EXPECT_EQ(second.Take(), InstanceLock::HeldElsewhere);
  EXPECT_FALSE(second.Held());
  first.reset();
  // A refused holder is not spent: the same object may try again and succeeds once the lock is
  // free.
  EXPECT_EQ(second.Take(), InstanceLock::Taken);
  EXPECT_TRUE(second.Held());
}
