#include "platform/userfolders.h"

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/executable.h"
#include "support/tempenv.h"

using namespace platform;

class UserFolders : public TempEnvTest {};

TEST_F(UserFolders, EnvironmentReadsSetEmptyAndUnsetVariables) {
  env.SetEnv("SORVANE_TEST_VAR", "a=b");
  env.SetEnv("SORVANE_TEST_EMPTY", "");
  env.UnsetEnv("SORVANE_TEST_UNSET");
  EXPECT_EQ(GetEnv("SORVANE_TEST_VAR"), std::optional<std::string>("a=b"));
  EXPECT_EQ(GetEnv("SORVANE_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(GetEnv("SORVANE_TEST_UNSET"), std::nullopt);
  const auto all = ListEnv();
  EXPECT_NE(std::find(all.begin(), all.end(), std::pair<std::string, std::string>("SORVANE_TEST_VAR", "a=b")),
            all.end());
}

TEST_F(UserFolders, XdgVariablesAreHonouredAndBadValuesFallBack) {
  const std::string home = env.Home().toStdString();
  struct Case {
    const char* name;
    const char* value;  // nullptr: unset
    std::function<std::string()> folder;
    std::string expected;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", "/x/conf/", ConfigHomeFolder, "/x/conf"},
      {"XDG_CONFIG_HOME", "relative/conf", ConfigHomeFolder, home + "/.config"},
      {"XDG_CONFIG_HOME", nullptr, ConfigHomeFolder, home + "/.config"},
      {"XDG_CONFIG_DIRS", "rel:/etc/a/:/etc/b", FirstConfigDirFolder, "/etc/a"},
      {"XDG_CONFIG_DIRS", "", FirstConfigDirFolder, "/etc/xdg"},
      {"XDG_CONFIG_DIRS", nullptr, FirstConfigDirFolder, "/etc/xdg"},
      {"TMPDIR", "/var/tmp/", TempFolder, "/var/tmp"},
      {"TMPDIR", "", TempFolder, "/tmp"},
      {"TMPDIR", nullptr, TempFolder, "/tmp"},
  };
  for (const Case& c : cases) {
    TempEnv local;  // fresh variables for each case
    local.SetEnv("HOME", QString::fromStdString(home));
    if (c.value)
      local.SetEnv(c.name, c.value);
    else
      local.UnsetEnv(c.name);
    EXPECT_EQ(c.folder(), c.expected) << c.name << "=" << (c.value ? c.value : "(unset)");
  }
}

TEST_F(UserFolders, DesktopComesFromUserDirsElseTheHomeDesktop) {
  const std::string home = env.Home().toStdString();
  const std::string userDirs = env.ConfigHome().toStdString() + "/user-dirs.dirs";
  EXPECT_EQ(DesktopFolder(), home + "/Desktop");
  const std::pair<const char*, std::string> cases[] = {
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n", home + "/Escritorio"},
      {"XDG_DESKTOP_DIR=\"/data/Mi \\\"Escritorio\\\"/\"\n", "/data/Mi \"Escritorio\""},
      {"XDG_DESKTOP_DIR=\"relative\"\n", home + "/Desktop"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n", home + "/Desktop"},
  };
  for (const auto& [content, expected] : cases) {
    TempEnv::WriteFile(QString::fromStdString(userDirs), content);
    EXPECT_EQ(DesktopFolder(), expected) << content;
  }
}

TEST_F(UserFolders, ExecutablePathIsTheRunningTestProgram) {
  const std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_tests");
}
