#include "common/typedpath.h"

#include <gtest/gtest.h>

#include "support/tempenv.h"

class TypedPath : public TempEnvTest {};

TEST_F(TypedPath, HomeAndVariablesAreExpandedOnceAndUnknownOnesStayAsTyped) {
  env.SetEnv("SORVANE_GAMES", "/srv/games");
  env.SetEnv("SORVANE_DOLLAR", "/a$SORVANE_GAMES");
  env.UnsetEnv("SORVANE_UNSET");
  const QString home = env.Home();
  const std::pair<const char*, QString> cases[] = {
      {"~", home},
      {"~/Saves", home + "/Saves"},
      {"  ~/Saves/Game 1  ", home + "/Saves/Game 1"},
      {"~other/Saves", "~other/Saves"},
      {"/a/~/b", "/a/~/b"},
      {"$HOME/.local/share", home + "/.local/share"},
      {"${HOME}/x", home + "/x"},
      {"$SORVANE_GAMES/x", "/srv/games/x"},
      {"$sorvane_games/x", "$sorvane_games/x"},  // the shell's names keep their case
      {"%sorvane_games%/x", "/srv/games/x"},
      {"$SORVANE_UNSET/x", "$SORVANE_UNSET/x"},
      {"${SORVANE_UNSET}/x", "${SORVANE_UNSET}/x"},
      {"${SORVANE_GAMES/x", "${SORVANE_GAMES/x"},
      {"$SORVANE_DOLLAR", "/a$SORVANE_GAMES"},
      {"/price$", "/price$"},
      {"/50% off", "/50% off"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(ExpandTypedPath(input), expected) << input;
}
