// One process name, one game: the refusals the game windows show, and a list that already holds
// two games under one process.
#include "engine/processowners.h"

#include <gtest/gtest.h>

#include "common/archivename.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/processmonitor.h"
#include "engine/zip/zipreader.h"

TEST(ProcessOwners, ARefusalNamesTheOtherGameWhateverTheLetterCase) {
  TGameList games(3);
  games[0].Name = "Alpha";
  games[0].Process = "dup.exe";
  games[1].Name = "Beta";
  games[1].Process = "beta.exe";
  games[2].Name = "Gamma";
  games[2].Process = "DUP.EXE";
  EXPECT_TRUE(ProcessTakenText(games, "new.exe").isEmpty());
  // The last argument is the index of the game being edited, which is skipped in the search.
  EXPECT_TRUE(ProcessTakenText(games, "beta.exe", 1).isEmpty());  // its own name
  EXPECT_TRUE(ProcessTakenText(games, "Dup.Exe").contains("\"Alpha\""));
  // With game 0 skipped, the search goes on to game 2, whose "DUP.EXE" matches.
  EXPECT_TRUE(ProcessTakenText(games, "dup.exe", 0).contains("\"Gamma\""));
  // Only games earlier in the list count: game 0 has none before it, while game 2 finds game 0.
  EXPECT_FALSE(SharesEarlierGamesProcess(games, 0));
  EXPECT_TRUE(SharesEarlierGamesProcess(games, 2));

  const QStringList names{"Alpha", "Beta", "Gamma"}, processes{"dup.exe", "beta.exe", "dup.exe"};
  // The flags mark the rows whose process was edited. A clash between two unedited rows is let
  // through, so a list that already holds one can still be accepted.
  EXPECT_TRUE(EditedProcessClash(names, processes, {false, false, false}).isEmpty());  // held before
  EXPECT_TRUE(EditedProcessClash(names, processes, {false, true, false}).isEmpty());
  // Row 2 was edited and meets row 0, so the text names Alpha, the other game.
  EXPECT_TRUE(EditedProcessClash(names, processes, {false, false, true}).contains("\"Alpha\""));
}

TEST(ProcessOwners, AListWithTwoGamesUnderOneProcessBacksUpAndRestoresOnlyTheFirstAndSaysSoOnce) {
  TempEnv env;
  const QString cloud = env.Path("cloud");
  SetClockForTesting([] { return At(2026, 12, 15, 13, 0); });
  // Each computer has its own data folder but both use one cloud folder, so the archive made by a
  // is what b finds.
  Computer a(env.Path("a/data"), cloud), b(env.Path("b/data"), cloud);
  for (Computer* pc : {&a, &b}) {
    const QString home = pc == &a ? "a" : "b";
    pc->AddGame("Game A", "dup.exe", env.Path(home + "/saves-a"));
    pc->AddGame("Game B", "dup.exe", env.Path(home + "/saves-b"));
    TempEnv::WriteFile(env.Path(home + "/saves-a/a.sav"), (home + " A").toUtf8());
    TempEnv::WriteFile(env.Path(home + "/saves-b/b.sav"), (home + " B").toUtf8());
  }
  // Both were seen running; the process ends.
  a.State.GameList[0].Running = a.State.GameList[1].Running = true;
  CheckRunning(a.State);
  const QStringList archives = ListCloudArchives(cloud);
  // Both games ended, yet one archive is expected; its entries then tell which game it came from.
  ASSERT_EQ(archives.size(), 1);
  QStringList entries;
  for (const ZipEntry& e : ListArchive(cloud + u'/' + archives[0])) entries << e.name;
  EXPECT_EQ(entries, QStringList{"a.sav"});  // Game A's files only

  ScriptedPrompts prompts;
  prompts.answer = [](const QString&, const QString&) { return true; };
  prompts.choose = [](const QString&, const QStringList&) { return 1; };  // B's own save never went to the cloud
  CheckCloudFolder(b.State, prompts);
  // The second sweep must add neither a question nor a message, so the counts below cover both
  // runs.
  CheckCloudFolder(b.State, prompts);
  // The clock override is global and would otherwise carry over into later tests.
  SetClockForTesting({});
  ASSERT_EQ(prompts.asked.size(), 1);
  EXPECT_TRUE(prompts.asked[0].text.contains("\"Game A\""));
  EXPECT_EQ(TempEnv::ReadFile(env.Path("b/saves-a/a.sav")), "a A");
  EXPECT_EQ(TempEnv::ReadFile(env.Path("b/saves-b/b.sav")), "b B");  // untouched
  ASSERT_EQ(prompts.messages.size(), 1);
  EXPECT_TRUE(prompts.messages[0].contains("dup.exe: \"Game A\", \"Game B\"")) << prompts.messages[0].toStdString();
}
