// What protects saves that exist only on this computer: the warning in the restore question, the
// safety copy taken before a restore with its undo, and the number of archives kept per game.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/archivename.h"
#include "common/datetimetext.h"
#include "common/errors.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/gameliststore.h"
#include "engine/restore.h"
#include "engine/retention.h"
#include "engine/safetysnapshots.h"
#include "engine/undorestore.h"
#include "engine/unsyncedchanges.h"
#include "engine/zip/zipreader.h"
#include "engine/zip/zipwriter.h"

namespace {
void SetTime(const QString& path, TDateTime time) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(ToQDateTime(time), QFileDevice::FileModificationTime));
}

// Files with their bytes only: times and modes are the archive format's business.
QMap<QString, QByteArray> Contents(const QString& folder) {
  QMap<QString, QByteArray> out;
  const auto snap = SnapshotFolder(folder);
  for (auto it = snap.cbegin(); it != snap.cend(); ++it)
    if (it.value().startsWith("file ")) out.insert(it.key(), it.value().mid(it.value().indexOf('\n') + 1));
  return out;
}

QStringList Names(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
}  // namespace

TEST(UnsyncedChanges, WithoutAKnownMatchOnlyFilesChangedAfterTheMinuteOfLastSaveCount) {
  TempEnv env;
  const QString save = env.Path("saves");
  const TDateTime lastSave = At(2026, 3, 1, 10, 15);
  struct Case {
    const char* what;
    QString file;
    TDateTime time;
    std::optional<TDateTime> expected;
  };
  const Case cases[] = {
      {"older file", "slot.sav", At(2026, 3, 1, 9, 0), std::nullopt},
      {"written in the backup's own minute", "slot.sav", At(2026, 3, 1, 10, 15, 59), std::nullopt},
      {"changed after the backup", "slot.sav", At(2026, 3, 1, 10, 16, 5), At(2026, 3, 1, 10, 16, 5)},
      {"deep below", "a/b/c.sav", At(2026, 3, 2, 8, 0), At(2026, 3, 2, 8, 0)},
      {"hidden folder, never packed", ".cache/x", At(2026, 3, 2, 8, 0), std::nullopt},
      {"hidden file, packed", ".profile", At(2026, 3, 2, 8, 0), At(2026, 3, 2, 8, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(save).removeRecursively();
    TempEnv::WriteFile(save + "/old.sav", "old");
    SetTime(save + "/old.sav", At(2026, 2, 1, 0, 0));
    TempEnv::WriteFile(save + u'/' + c.file, "x");
    SetTime(save + u'/' + c.file, c.time);
    EXPECT_EQ(NewestChangeAfter(save, lastSave), c.expected);
  }
  // Never backed up or restored here: whatever the folder holds is only here.
  EXPECT_EQ(NewestChangeAfter(save, 0.0), At(2026, 3, 2, 8, 0));
  EXPECT_EQ(NewestChangeAfter(env.Path("missing"), 0.0), std::nullopt);
  EXPECT_EQ(NewestChangeAfter(QString(), 0.0), std::nullopt);
}

class SafeguardTest : public TempEnvTest {
 protected:
  void SetUp() override {
    TempEnv::WriteFile(save + "/slot1.sav", "B's level 9");
    TempEnv::WriteFile(save + "/profiles/hero.sav", QByteArray(3000, 'h'));
    SetTime(save + "/slot1.sav", At(2026, 3, 1, 9, 0));
    SetTime(save + "/profiles/hero.sav", At(2026, 3, 1, 9, 0));
    RGameList& game = pc.AddGame("Zelda", "zelda.exe", save);
    game.LastSave = At(2026, 3, 1, 10, 0);
    TempEnv::WriteFile(cloud + u'/' + BackupFileName("zelda.exe", archiveTime),
                       MakeZip({{"slot1.sav", "A's level 12"}, {"new.sav", "only A"}}));
  }
  QString save = env.Path("saves");
  QString cloud = env.Path("cloud");
  Computer pc{env.Path("data"), cloud};
  TDateTime archiveTime = At(2026, 3, 2, 20, 0);
};

TEST_F(SafeguardTest, ALocalChangeAfterLastSaveMakesNoTheDefaultAndSaysWhen) {
  ScriptedPrompts prompts;
  CheckCloudFolder(pc.State, prompts);
  ASSERT_EQ(prompts.asked.size(), 1);
  EXPECT_FALSE(prompts.asked[0].defaultNo);
  EXPECT_EQ(prompts.asked[0].text,
            RestoreQuestionText("Zelda", archiveTime, At(2026, 3, 1, 10, 0)));  // as it always was

  SetTime(save + "/profiles/hero.sav", At(2026, 3, 1, 11, 30, 12));
  pc.State.DeclinedArchives.clear();
  CheckCloudFolder(pc.State, prompts);
  ASSERT_EQ(prompts.asked.size(), 2);
  EXPECT_TRUE(prompts.asked[1].defaultNo);
  EXPECT_EQ(prompts.asked[1].text, RestoreQuestionText("Zelda", archiveTime, At(2026, 3, 1, 10, 0)) + u'\n' +
                                       UnsyncedChangesText("Zelda", At(2026, 3, 1, 11, 30, 12)));
  EXPECT_TRUE(prompts.asked[1].text.contains(DateTimeText(At(2026, 3, 1, 11, 30, 12))));
  EXPECT_EQ(Contents(save)["slot1.sav"], "B's level 9");  // "No" restored nothing
}

TEST_F(SafeguardTest, TheCopyHoldsTheOldContentsAndUndoBringsThemBackAlsoAfterARestart) {
  const auto before = Contents(save);
  SaveGameList(pc.State);
  EXPECT_FALSE(LastRestoreUndo(pc.State));  // nothing to undo yet

  ScriptedPrompts yes;
  yes.answer = [](const QString&, const QString&) { return true; };
  CheckCloudFolder(pc.State, yes);
  EXPECT_EQ(Contents(save)["slot1.sav"], "A's level 12");

  const QList<TSafetySnapshot> copies = ListSafetySnapshots("zelda.exe");
  ASSERT_EQ(copies.size(), 1);
  EXPECT_TRUE(copies[0].Path.startsWith(env.Path("home/.local/state/Sorvane/snapshots/")));
  EXPECT_TRUE(Names(cloud).size() == 1);  // nothing of it in the cloud folder
  const QString unpacked = env.Path("unpacked");
  ExtractAll(copies[0].Path, unpacked);
  EXPECT_EQ(Contents(unpacked), before);

  // A restart: a new state from the stored game list finds what to undo.
  AppState restarted;
  restarted.Config = pc.State.Config;
  LoadGameList(restarted);
  const std::optional<TUndoRestore> undo = LastRestoreUndo(restarted);
  ASSERT_TRUE(undo);
  EXPECT_EQ(undo->GameIndex, 0);
  EXPECT_EQ(undo->Snapshot.Path, copies[0].Path);

  ScriptedPrompts ask;
  ask.answer = [](const QString&, const QString&) { return true; };
  UndoLastRestore(restarted, ask);
  ASSERT_EQ(ask.asked.size(), 1);
  EXPECT_EQ(ask.asked[0].caption, rsUndoRestoreCaption());
  EXPECT_EQ(ask.asked[0].text, rsUndoRestoreQuestion().arg("Zelda", DateTimeText(copies[0].Time)));
  EXPECT_EQ(Contents(save), before);
  EXPECT_EQ(LeftoversBeside(save), QStringList{});

  // The undo took a copy too: undoing again gives the restored archive back.
  ASSERT_EQ(ListSafetySnapshots("zelda.exe").size(), 2);
  UndoLastRestore(restarted, ask);
  EXPECT_EQ(Contents(save)["slot1.sav"], "A's level 12");
  EXPECT_EQ(Contents(save)["new.sav"], "only A");

  // "No" changes nothing.
  ScriptedPrompts no;
  const auto now = Contents(save);
  UndoLastRestore(restarted, no);
  EXPECT_EQ(no.asked.size(), 1);
  EXPECT_EQ(Contents(save), now);
}

TEST_F(SafeguardTest, ACopyThatCannotBeWrittenStopsTheRestoreAndLeavesTheFolder) {
  TempEnv::WriteFile(env.Path("not-a-folder"), "x");
  env.SetEnv("XDG_STATE_HOME", env.Path("not-a-folder/state"));
  pc.State.GameList[0].Backups = {archiveTime};
  const auto before = SnapshotFolder(save);
  try {
    DoRestoreGame(pc.State, 0, 0);
    ADD_FAILURE() << "restored without a copy";
  } catch (const EFileError& e) {
    EXPECT_TRUE(e.Text().contains(rsSafetySnapshotFailed().arg("Zelda", "").section(u'(', 0, 0)))
        << e.Text().toStdString();
  }
  EXPECT_EQ(SnapshotFolder(save), before);
  EXPECT_EQ(pc.State.GameList[0].LastSave, At(2026, 3, 1, 10, 0));
  EXPECT_EQ(LeftoversBeside(save), QStringList{});
}

TEST_F(SafeguardTest, AFailedRestoreLeavesNoCopyAndOnlyTheNewestFiveStay) {
  pc.State.GameList[0].Backups = {archiveTime};
  // A damaged archive: refused, folder as it was, and no copy that would hide the last real one.
  TempEnv::WriteFile(cloud + u'/' + BackupFileName("zelda.exe", archiveTime), "not a zip");
  EXPECT_THROW(DoRestoreGame(pc.State, 0, 0), EFileError);
  EXPECT_EQ(ListSafetySnapshots("zelda.exe").size(), 0);

  TempEnv::WriteFile(cloud + u'/' + BackupFileName("zelda.exe", archiveTime), MakeZip({{"slot1.sav", "A"}}));
  // A copy cut short by a crash goes with the next restore.
  const QString cutShort = SafetySnapshotFolderOf("zelda.exe") + u'/' +
                           TemporaryArchiveName("20260101-000000-000.zip", 0x1234abcd);
  TempEnv::WriteFile(cutShort, "half a copy");
  QStringList taken;
  for (int i = 0; i < 7; ++i) {
    TempEnv::WriteFile(save + "/round.sav", QByteArray::number(i));
    DoRestoreGame(pc.State, 0, 0);
    const QList<TSafetySnapshot> now = ListSafetySnapshots("zelda.exe");
    ASSERT_FALSE(now.isEmpty());
    taken << now.last().Path;
  }
  QStringList kept;
  for (const TSafetySnapshot& s : ListSafetySnapshots("zelda.exe")) kept << s.Path;
  EXPECT_EQ(kept, taken.mid(2));
  EXPECT_FALSE(QFile::exists(cutShort));
}

TEST(Retention, KeepsTheNewestTimesOfThisGameOnly) {
  const QString a = BackupFileName("game.exe", At(2026, 1, 1, 10, 0));
  const QString b = BackupFileName("game.exe", At(2026, 1, 2, 10, 0));
  const QString c = BackupFileName("game.exe", At(2026, 1, 3, 10, 0));
  const QString d = BackupFileName("game.exe", At(2026, 1, 4, 10, 0));
  const QString bLower = QString(b).replace("SVA-", "sva-");  // the same archive time
  const QStringList others = {
      BackupFileName("other.exe", At(2020, 1, 1, 0, 0)),  // another game
      BackupFileName("game.exe.bak", At(2020, 1, 1, 0, 0)),
      "SVA-game.exe(2001011000) (1).zip",  // a sync client's conflict copy
      "SVA-game.exe(2001011000) (conflicted copy).zip",
      "SVA-game.exe(2613011000).zip",  // no such month
      "SVA-game.exe.zip",
  };
  struct Case {
    qint32 keep;
    QStringList expected;
  };
  const Case cases[] = {
      {0, {}}, {-3, {}}, {10, {}}, {4, {}}, {3, {a}}, {2, {a, b, bLower}}, {1, {a, b, bLower, c}},
  };
  const QStringList names = QStringList{d, others[0], b, a, others[1], c, bLower} + others.mid(2);
  for (const Case& x : cases) {
    SCOPED_TRACE(x.keep);
    QStringList got = ArchivesBeyondNewest(names, "game.exe", x.keep);
    got.sort();
    QStringList expected = x.expected;
    expected.sort();
    EXPECT_EQ(got, expected);
  }
}

TEST(Retention, AfterEachBackupOnlyTheNewestNRemainAndNothingElseIsTouched) {
  TempEnv env;
  const QString cloud = env.Path("cloud");
  Computer pc(env.Path("data"), cloud);
  pc.AddGame("Game", "game.exe", env.Path("saves"));
  pc.AddGame("Other", "other.exe", env.Path("other"));
  pc.State.Config.BackupsToKeep = 3;
  const QStringList strangers = {
      BackupFileName("other.exe", At(2020, 1, 1, 0, 0)),
      "SVA-game.exe(2001011000) (1).zip",
      ".SVA-game.exe(2001011000).zip.abc.part",
      "SVA-game.exe(20010110).zip",
      BackupFileName("game.exe", At(2020, 1, 1, 0, 0)) + ".tmp",
      "notes.txt",
  };
  for (const QString& s : strangers) TempEnv::WriteFile(cloud + u'/' + s, "not ours to delete");

  QStringList made;
  for (int i = 1; i <= 5; ++i) {
    SetClockForTesting([i] { return At(2026, 5, i, 12, 0); });
    TempEnv::WriteFile(env.Path("saves/slot.sav"), QByteArray::number(i));
    BackupGame(pc.State, 0);
    made << BackupFileName("game.exe", At(2026, 5, i, 12, 0));
  }
  QStringList expected = strangers + made.mid(2);
  expected.sort();
  EXPECT_EQ(Names(cloud), expected);

  // Another computer's newer archive arrives while this one prunes: it stays, as does every
  // archive newer than those this computer chose from what it saw.
  const QString arriving = BackupFileName("game.exe", At(2026, 6, 1, 0, 0));
  SetBeforePruneDeleteForTesting([&](const QString&) {
    if (!QFile::exists(cloud + u'/' + arriving)) TempEnv::WriteFile(cloud + u'/' + arriving, "from A");
  });
  SetClockForTesting([] { return At(2026, 5, 9, 12, 0); });
  TempEnv::WriteFile(env.Path("saves/slot.sav"), "6");  // an unchanged folder makes no backup to prune after
  BackupGame(pc.State, 0);
  SetBeforePruneDeleteForTesting({});
  SetClockForTesting({});
  expected =
      strangers + made.mid(3) + QStringList{BackupFileName("game.exe", At(2026, 5, 9, 12, 0)), arriving};
  expected.sort();
  EXPECT_EQ(Names(cloud), expected);
  for (const QString& s : strangers) EXPECT_EQ(TempEnv::ReadFile(cloud + u'/' + s), "not ours to delete");
}

TEST(Retention, TwoComputersPruningTheSameGameAgree) {
  TempEnv env;
  const QString cloud = env.Path("cloud");
  Computer a(env.Path("a/data"), cloud), b(env.Path("b/data"), cloud);
  a.AddGame("Game", "game.exe", env.Path("a/saves"));
  b.AddGame("Game", "game.exe", env.Path("b/saves"));
  a.State.Config.BackupsToKeep = b.State.Config.BackupsToKeep = 2;
  // The two clocks disagree by an hour; each keeps the newest two by the names' times.
  for (int i = 0; i < 4; ++i) {
    Computer& pc = i % 2 ? b : a;
    SetClockForTesting([i] { return At(2026, 7, 1, 10 + i, i % 2 ? 59 : 0); });
    TempEnv::WriteFile(pc.State.GameList[0].SaveFolder + "/s.sav", QByteArray::number(i));
    BackupGame(pc.State, 0);
  }
  SetClockForTesting({});
  const QStringList left = Names(cloud);
  EXPECT_EQ(left, QStringList({BackupFileName("game.exe", At(2026, 7, 1, 12, 0)),
                               BackupFileName("game.exe", At(2026, 7, 1, 13, 59))}));
  EXPECT_EQ(ArchivesBeyondNewest(left, "game.exe", 2), QStringList{});
}

// The user's story: B played without a backup, A's newer archive arrives, B is warned with "No"
// as the default, answers yes anyway, then undoes, and B's progress is back.
TEST(SafeguardStory, BsUnbackedUpProgressSurvivesAYesThroughTheUndo) {
  TempEnv env;
  const QString cloud = env.Path("cloud");
  Computer a(env.Path("a/data"), cloud), b(env.Path("b/data"), cloud);
  a.AddGame("Game", "game.exe", env.Path("a/saves"));
  b.AddGame("Game", "game.exe", env.Path("b/saves"));
  // Each computer keeps its safety copies in its own state folder.
  const auto on = [&](Computer& pc) {
    env.SetEnv("XDG_STATE_HOME", env.Path(&pc == &a ? "a/state" : "b/state"));
    return &pc.State;
  };
  TempEnv::WriteFile(env.Path("b/saves/slot.sav"), "shared start");
  BackupGame(*on(b), 0);
  ScriptedPrompts yes;
  yes.answer = [](const QString&, const QString&) { return true; };
  const TDateTime later = Now() + 2.0 / 24;  // A plays two hours later
  SetClockForTesting([later] { return later; });
  CheckCloudFolder(*on(a), yes);
  TempEnv::WriteFile(env.Path("a/saves/slot.sav"), "A's progress");
  BackupGame(*on(a), 0);
  SetClockForTesting({});

  // B played meanwhile without a backup (Sorvane was not running).
  TempEnv::WriteFile(env.Path("b/saves/slot.sav"), "B's unsaved progress");
  SetTime(env.Path("b/saves/slot.sav"), b.State.GameList[0].LastSave + 1.0 / 24);
  CheckCloudFolder(*on(b), yes);
  ASSERT_EQ(yes.asked.size(), 2);
  EXPECT_TRUE(yes.asked[1].defaultNo);
  EXPECT_EQ(TempEnv::ReadFile(env.Path("b/saves/slot.sav")), "A's progress");

  UndoLastRestore(*on(b), yes);
  EXPECT_EQ(TempEnv::ReadFile(env.Path("b/saves/slot.sav")), "B's unsaved progress");

  // What the undo put back is still only on B: A's next archive comes with the warning, until B
  // backs up.
  const TDateTime later2 = later + 1.0 / 24;
  SetClockForTesting([later2] { return later2; });
  TempEnv::WriteFile(env.Path("a/saves/slot.sav"), "A's next progress");
  BackupGame(*on(a), 0);
  SetClockForTesting({});
  ScriptedPrompts no;
  CheckCloudFolder(*on(b), no);
  ASSERT_EQ(no.asked.size(), 1);
  EXPECT_TRUE(no.asked[0].defaultNo);
  BackupGame(*on(b), 0);
  const TDateTime later3 = later2 + 1.0 / 24;
  SetClockForTesting([later3] { return later3; });
  TempEnv::WriteFile(env.Path("a/saves/slot.sav"), "A's third progress");
  BackupGame(*on(a), 0);
  SetClockForTesting({});
  no.asked.clear();
  CheckCloudFolder(*on(b), no);
  ASSERT_EQ(no.asked.size(), 1);
  EXPECT_FALSE(no.asked[0].defaultNo);
}
