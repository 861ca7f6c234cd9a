#include "common/pathtools.h"

#include <gtest/gtest.h>

#include "support/tempenv.h"

class PathTools : public TempEnvTest {};

TEST_F(PathTools, ExpandEnvStrReplacesSetVariablesWhateverTheirCase) {
  env.SetEnv("SORVANE_GAMES", "/srv/games");
  env.SetEnv("SORVANE_EMPTY", "");
  env.UnsetEnv("SORVANE_UNSET");
  const std::pair<const char*, QString> cases[] = {
      {"%SORVANE_GAMES%/x", "/srv/games/x"},
      {"%sorvane_games%/x", "/srv/games/x"},
      {"a%SORVANE_EMPTY%b", "ab"},
      {"%SORVANE_UNSET%/x", "%SORVANE_UNSET%/x"},
      {"%SORVANE_UNSET%SORVANE_GAMES%", "%SORVANE_UNSET%SORVANE_GAMES%"},
      {"%SORVANE_GAMES%%SORVANE_GAMES%", "/srv/games/srv/games"},
      {"100% sure", "100% sure"},
      {"%%", "%%"},
      {"%", "%"},
      {"no variables", "no variables"},
      {"", ""},
      {"%HOME%", env.Home()},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(ExpandEnvStr(input), expected) << input;
}

TEST_F(PathTools, WindowsFoldersFallBackToTheirLinuxPlacesWhenUnset) {
  for (const char* name : {"APPDATA", "AppData", "HOMEPATH", "HomePath", "SYSTEMDRIVE", "TEMP", "Temp"})
    env.UnsetEnv(name);
  env.SetEnv("TMPDIR", env.Path("tmp"));
  EXPECT_EQ(ExpandEnvStr("%AppData%/Sorvane"), env.ConfigHome() + "/Sorvane");
  EXPECT_EQ(ExpandEnvStr("%appdata%"), env.ConfigHome());
  EXPECT_EQ(ExpandEnvStr("%HomePath%"), env.Home());
  EXPECT_EQ(ExpandEnvStr("%SystemDrive%/Games"), "/Games");
  EXPECT_EQ(ExpandEnvStr("%Temp%"), env.Path("tmp"));

  env.UnsetEnv("XDG_CONFIG_HOME");
  env.UnsetEnv("TMPDIR");
  EXPECT_EQ(ExpandEnvStr("%AppData%"), env.Home() + "/.config");
  EXPECT_EQ(ExpandEnvStr("%TEMP%"), "/tmp");

  env.SetEnv("APPDATA", "/wine/AppData");  // a variable that is set always wins
  EXPECT_EQ(ExpandEnvStr("%AppData%"), "/wine/AppData");
}

TEST(SameDir, AddsOneTrailingSlashAndOtherwiseComparesExactly) {
  struct Case {
    const char *a, *b;
    bool same;
  };
  const Case cases[] = {
      {"/opt/Sorvane", "/opt/Sorvane/", true},
      {"/opt/Sorvane/", "/opt/Sorvane/", true},
      {"", "/", true},
      {"", "", true},
      {"/opt/Sorvane", "/opt/sorvane", false},  // Linux file names differ by case
      {"/opt/Sorvane/", "/opt/Sorvane//", false},
      {"/opt/./Sorvane", "/opt/Sorvane", false},
      {"/opt/Sorvane", "\\opt\\Sorvane", false},
      {"/juegos/Ñandú", "/juegos/Ñandú/", true},
      {"/juegos/Ñandú", "/juegos/ñandú", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameDir(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " | " << c.b;
}
