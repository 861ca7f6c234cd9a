// Reading the game list again after another program wrote it.
#include <gtest/gtest.h>

#include "engine/gameliststore.h"
#include "support/tempenv.h"

namespace {
RGameList Game(const QString& name, const QString& process) {
  RGameList g;
  g.Name = name;
  g.Process = process;
  g.SaveFolder = "/saves/" + process;
  return g;
}

TEST(GameListRefresh, TakesTheFilesChangesAndKeepsWhatOnlyMemoryHolds) {
  TempEnv env;
  AppState running;
  running.Config.DataFolder = env.Path("data");
  running.GameList = {Game("Doom", "doom.exe"), Game("Quake", "quake.exe")};
  SaveGameList(running);
  running.GameList[0].Running = true;
  running.GameList[0].Backups = {45000.5};
  running.GameList[0].BackupFiles = {{45000.5, "SVA-doom.exe(2303010000).zip"}};
  running.GameList[1].Backups = {45001.0};

  // Another program removes Quake, renames Doom, disables it and adds Hexen before it.
  AppState other;
  other.Config.DataFolder = running.Config.DataFolder;
  LoadGameList(other);
  other.GameList.removeAt(1);
  other.GameList[0].Name = "Doom 1993";
  other.GameList[0].Process = "DOOM.EXE";
  other.GameList[0].Enabled = false;
  other.GameList.prepend(Game("Hexen", "hexen.exe"));
  SaveGameList(other);

  // The running program keeps its order; the other's additions come after its games.
  EXPECT_TRUE(RefreshGameList(running));
  ASSERT_EQ(running.GameList.size(), 2);
  EXPECT_EQ(running.GameList[1].Name, "Hexen");
  EXPECT_FALSE(running.GameList[1].Running);
  EXPECT_TRUE(running.GameList[1].Backups.isEmpty());
  const RGameList& doom = running.GameList[0];
  EXPECT_EQ(doom.Name, "Doom 1993");
  EXPECT_FALSE(doom.Enabled);
  EXPECT_TRUE(doom.Running);
  EXPECT_EQ(doom.Backups, QList<TDateTime>{45000.5});
  EXPECT_EQ(doom.BackupFiles.value(45000.5), "SVA-doom.exe(2303010000).zip");
  // Read once: the same file again changes nothing.
  EXPECT_FALSE(RefreshGameList(running));
}
}  // namespace
