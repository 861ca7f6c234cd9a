// "Changed since the last backup or restore" is a question of what the save folder holds, not of
// file times: a computer whose clock ran ahead leaves a LastSave that no later file time reaches.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/archivename.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/lineage.h"
#include "engine/restore.h"
#include "engine/unsyncedchanges.h"

namespace {
void SetTime(const QString& path, TDateTime time) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(ToQDateTime(time), QFileDevice::FileModificationTime));
}
}  // namespace

TEST(UnsyncedChanges, AreDecidedByTheFolderContentAgainstItsLastMatch) {
  TempEnv env;
  const QString save = env.Path("saves");
  const TDateTime lastSave = At(2026, 3, 1, 10, 15);
  const TDateTime before = At(2026, 3, 1, 9, 0), after = At(2026, 3, 2, 8, 0);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::optional<TDateTime> expected;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, std::nullopt},
      {"a file touched after the last save, its bytes the same", [&] { SetTime(save + "/slot.sav", after); },
       std::nullopt},
      {"a file rewritten with a time before the last save (a clock that ran ahead)",
       [&] {
         TempEnv::WriteFile(save + "/slot.sav", "level 8");
         SetTime(save + "/slot.sav", At(2026, 3, 1, 9, 30));
       },
       At(2026, 3, 1, 9, 30)},
      {"a file added deep below",
       [&] {
         TempEnv::WriteFile(save + "/a/b/new.sav", "n");
         SetTime(save + "/a/b/new.sav", before);
       },
       before},
      {"a file removed", [&] { QFile::remove(save + "/profile.sav"); }, before},
      {"a hidden folder changed, which no backup packs",
       [&] {
         TempEnv::WriteFile(save + "/.cache/x", "x");
         SetTime(save + "/.cache/x", after);
       },
       std::nullopt},
      {"every file removed: nothing left to lose",
       [&] { QDir(save).removeRecursively(), QDir().mkpath(save); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(save).removeRecursively();
    TempEnv::WriteFile(save + "/slot.sav", "level 7");
    TempEnv::WriteFile(save + "/profile.sav", "hero");
    SetTime(save + "/slot.sav", before);
    SetTime(save + "/profile.sav", before);
    RGameList game;
    game.Process = "game.exe";
    game.SaveFolder = save;
    game.LastSave = lastSave;
    game.LastDigest = *SaveFolderDigest(save);
    c.change();
    EXPECT_EQ(NewestUnsyncedChange(game), c.expected);
  }
}

// B's clock runs two days ahead. A takes B's archive, which LastSave keeps as two days ahead; a
// session played on A with the tray program stopped is then older than LastSave by every file
// time, yet B's next archive comes with the warning and "No" as the default.
TEST(UnsyncedChanges, AClockTwoDaysAheadDoesNotHideASessionPlayedAfterTakingItsArchive) {
  TempEnv env;
  const QString cloud = env.Path("cloud");
  Computer a(env.Path("a/data"), cloud), b(env.Path("b/data"), cloud);
  a.State.ComputerTag = "pc-a";
  b.State.ComputerTag = "pc-b";
  a.AddGame("Game", "game.exe", env.Path("a/saves"));
  b.AddGame("Game", "game.exe", env.Path("b/saves"));
  QDir().mkpath(env.Path("a/saves"));
  const TDateTime real = At(2026, 8, 10, 21, 0);
  TDateTime clock = real + 2.0;
  SetClockForTesting([&clock] { return clock; });

  TempEnv::WriteFile(env.Path("b/saves/slot.sav"), "B's level 5");
  BackupGame(b.State, 0);
  ScriptedPrompts yes;
  yes.answer = [](const QString&, const QString&) { return true; };
  clock = real;
  CheckCloudFolder(a.State, yes);
  ASSERT_EQ(TempEnv::ReadFile(env.Path("a/saves/slot.sav")), "B's level 5");
  ASSERT_GT(a.State.GameList[0].LastSave, real + 1.9);  // LastSave never moves back from there

  // A plays for an hour without the tray program: its files are stamped by A's own clock.
  TempEnv::WriteFile(env.Path("a/saves/slot.sav"), "A's level 6");
  SetTime(env.Path("a/saves/slot.sav"), real + 1.0 / 24);

  clock = real + 2.0 + 2.0 / 24;
  TempEnv::WriteFile(env.Path("b/saves/slot.sav"), "B's level 7");
  BackupGame(b.State, 0);
  clock = real + 2.0 / 24;
  ScriptedPrompts no;
  CheckCloudFolder(a.State, no);
  SetClockForTesting({});
  ASSERT_EQ(no.asked.size(), 1);
  EXPECT_TRUE(no.asked[0].defaultNo);
  EXPECT_TRUE(no.asked[0].text.endsWith(UnsyncedChangesText("Game", real + 1.0 / 24)))
      << no.asked[0].text.toStdString();
  EXPECT_EQ(TempEnv::ReadFile(env.Path("a/saves/slot.sav")), "A's level 6");
}
