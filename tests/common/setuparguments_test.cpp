// The command line that reaches SorvaneSetup's Qt: its own switches, nothing else.
#include <gtest/gtest.h>

#include "common/setuparguments.h"

using Args = std::vector<std::string>;

TEST(SetupArguments, OnlyTheInstallersOwnSwitchesAreKept) {
  const struct {
    Args given;
    Args kept;
  } cases[] = {
      {{"/update"}, {"/update"}},
      {{"/UnInstall", "/UPDATE"}, {"/UnInstall", "/UPDATE"}},
      {{"--lang", "ca"}, {"--lang", "ca"}},
      {{"-l", "en_US.UTF-8", "--LANG=ca@valencia"}, {"-l", "en_US.UTF-8", "--LANG=ca@valencia"}},
      // Qt's own options, with and without their values, go whole.
      {{"-platformpluginpath", "/home/x/plugins", "/update"}, {"/update"}},
      {{"-platform", "vnc", "-plugin", "evdevmouse", "-qwindowgeometry", "1x1"}, {}},
      {{"--platform=offscreen", "-stylesheet=/home/x/s.qss", "-reverse"}, {}},
      // A language word that is no language code goes with its switch; a switch at the end alone.
      {{"--lang", "-platformpluginpath", "/tmp/x"}, {}},
      {{"--lang", "../../home/x"}, {}},
      {{"--lang=/etc/x"}, {}},
      {{"/update", "--lang"}, {"/update"}},
      {{"/update=1", "update", "/updatex", ""}, {}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.given) shown += "[" + a + "]";
    EXPECT_EQ(SetupArguments(c.given), c.kept) << shown;
    EXPECT_EQ(OnlySetupArguments(c.given), c.given == c.kept) << shown;
  }
}

// What Sorvane adds for an update reaches the installer; a descriptor may not send it.
TEST(SetupArguments, ThePackageOfAnUpdateIsKeptButNeverComesFromTheDescriptor) {
  const Args update{"/update", "/package=/tmp/Sorvane-update-x/SorvaneSetup", "/signature=00aAfF"};
  EXPECT_EQ(SetupArguments(update), update);
  EXPECT_FALSE(OnlySetupArguments(update));
  EXPECT_EQ(SetupArguments({"/package=relative", "/package=", "/signature=xyz", "/signature="}), Args{});
}
