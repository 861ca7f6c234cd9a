/*
 * Checks a list of process names that ignores letter case, and the difference between two such
 * lists, first on hand-made names and then on a snapshot of the running processes. The Names
 * helper adds one name at a time, so order and duplicates are settled by Add.
 */
#include "engine/processnames.h"

#include <gtest/gtest.h>

#include "support/fakegame.h"
#include "support/tempenv.h"

namespace {
TProcessNames Names(const QStringList& list) {
  TProcessNames names;
  for (const QString& n : list) names.Add(n);
  return names;
}
}  // namespace

TEST(ProcessNames, StaySortedIgnoringCaseAndKeepTheFirstSpellingOfADuplicate) {
  const TProcessNames names =
      Names({"zeta.exe", "Game.exe", "bash", "game.exe", "GAME.EXE", "Alpha.exe", "bash"});
  // Seven names go in and four stay. Plain character order would put "Game.exe" before "bash",
  // because capitals sort first.
  EXPECT_EQ(names.Names(), QStringList({"Alpha.exe", "bash", "Game.exe", "zeta.exe"}));
  EXPECT_TRUE(names.Contains("ZETA.exe"));
  EXPECT_FALSE(names.Contains("zeta"));
}

TEST(ProcessNames, CandidatesAreTheSampledNamesMissingFromTheStartLetterCaseIgnored) {
  struct Case {
    const char* what;
    QStringList start, end, candidates;
  } cases[] = {
      {"nothing new", {"bash", "Xorg"}, {"bash", "xorg"}, {}},
      {"one new game", {"bash"}, {"bash", "fakegame.exe"}, {"fakegame.exe"}},
      {"case differs from the start", {"Game.exe"}, {"game.exe"}, {}},
      {"two processes, one name", {}, {"game.exe", "game.exe", "Game.EXE"}, {"game.exe"}},
      {"sorted without regard to case", {"sh"}, {"zeta", "Beta", "alpha", "sh"}, {"alpha", "Beta", "zeta"}},
      {"failed start snapshot", {}, {"a", "b"}, {"a", "b"}},
      {"failed samples", {"a"}, {}, {}},
  };
  // An empty start list makes every sampled name a candidate.
  for (const Case& c : cases) EXPECT_EQ(DiffProcesses(Names(c.start), Names(c.end)), c.candidates) << c.what;
}

TEST(ProcessNames, ASnapshotAddsTheRunningProgramsAndRemovesNothing) {
  TempEnv env;
  const QString exe = FakeGame::UniqueExeName("Snapshot");
  TProcessNames names = Names({"no-such-process-name"});
  {
    // The inner scope ends the game before the second snapshot, and its unique name keeps other
    // processes from matching.
    FakeGame game(env.Path("bin"), exe);
    GetRunningProcesses(names);
  }
  EXPECT_TRUE(names.Contains(exe));
  EXPECT_TRUE(names.Contains("no-such-process-name"));
  GetRunningProcesses(names);  // the game has ended: a second snapshot keeps its name
  EXPECT_TRUE(names.Contains(exe));
}
