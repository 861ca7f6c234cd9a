// An undone restore gives the save folder back its lineage with its saves: the next backup names
// the archive the folder really descends from, so the computer whose save was taken out and put
// back is asked which save to go on with, instead of being handed the other one as newer.
#include <gtest/gtest.h>

#include <QDir>
#include <QScopeGuard>

#include "common/archivename.h"
#include "engine/archiverecord.h"
#include "engine/backup.h"
#include "engine/cloudarchive.h"
#include "engine/cloudstate.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/gameliststore.h"
#include "engine/lineagesweep.h"
#include "engine/safetysnapshots.h"
#include "engine/snapshotmatch.h"
#include "engine/undorestore.h"

namespace {
// Two computers with tags of their own, one cloud folder, a clock that each step moves on.
struct TwoHomes {
  TempEnv env;
  QString cloud = env.Path("cloud");
  Computer a{env.Path("a/data"), cloud}, b{env.Path("b/data"), cloud};
  TDateTime now = At(2026, 5, 4, 18, 0);
  TwoHomes() {
    a.State.ComputerTag = "pc-a";
    b.State.ComputerTag = "pc-b";
    a.AddGame("Game", "game.exe", env.Path("a/saves"));
    b.AddGame("Game", "game.exe", env.Path("b/saves"));
    QDir().mkpath(env.Path("a/saves"));
    QDir().mkpath(env.Path("b/saves"));
    SetClockForTesting([this] { return now; });
  }
  ~TwoHomes() { SetClockForTesting({}); }
  // Each computer keeps its safety copies in its own state folder.
  AppState& On(Computer& pc) {
    env.SetEnv("XDG_STATE_HOME", env.Path(&pc == &a ? "a/state" : "b/state"));
    now += 10.0 / (24 * 60);
    return pc.State;
  }
  void Play(Computer& pc, const QByteArray& save) {
    TempEnv::WriteFile((&pc == &a ? env.Path("a/saves") : env.Path("b/saves")) + "/slot.sav", save);
  }
  QString Read(Computer& pc) {
    return QString::fromUtf8(
        TempEnv::ReadFile((&pc == &a ? env.Path("a/saves") : env.Path("b/saves")) + "/slot.sav"));
  }
  // The record of the archive the computer's folder matches now, from the cloud folder.
  std::optional<RArchiveRecord> Matched(Computer& pc) {
    for (const QString& name : ListCloudArchives(cloud))
      if (const auto r = ReadArchiveRecord(cloud + u'/' + name);
          r && r->Id == pc.State.GameList[0].LastArchiveId)
        return r;
    return std::nullopt;
  }
  // The game as the computer's list file holds it.
  RGameList Stored(Computer& pc) {
    AppState s;
    s.Config = pc.State.Config;
    LoadGameList(s);
    return s.GameList.value(0);
  }
};

ScriptedPrompts Yes() {
  ScriptedPrompts p;
  p.answer = [](const QString&, const QString&) { return true; };
  return p;
}
}  // namespace

TEST(UndoLineage,
     AfterAnUndoTheNextBackupDescendsFromTheSaveBeforeTheRestoreAndTheOtherComputerIsAskedWhichToKeep) {
  TwoHomes h;
  // A starts the game; B takes A's save, plays on and backs up.
  h.Play(h.a, "A's start");
  BackupGame(h.On(h.a), 0);
  const RArchiveRecord start = *h.Matched(h.a);
  ScriptedPrompts yes = Yes();
  CheckCloudFolder(h.On(h.b), yes);
  ASSERT_EQ(h.Read(h.b), "A's start");
  h.Play(h.b, "B's progress");
  BackupGame(h.On(h.b), 0);
  const RArchiveRecord bs = *h.Matched(h.b);
  ASSERT_EQ(bs.Lineage.value(0), start.Id);

  // A takes B's save, then undoes that: A's folder and its match are as before the restore, in
  // memory and in the list file.
  CheckCloudFolder(h.On(h.a), yes);
  ASSERT_EQ(h.Read(h.a), "B's progress");
  ASSERT_EQ(h.a.State.GameList[0].LastArchiveId, bs.Id);
  UndoLastRestore(h.On(h.a), yes);
  ASSERT_EQ(h.Read(h.a), "A's start");
  for (const RGameList& game : {h.a.State.GameList[0], h.Stored(h.a)}) {
    EXPECT_EQ(game.LastArchiveId, start.Id);
    EXPECT_EQ(game.LastDigest, start.Digest);
    EXPECT_EQ(game.LastLineage, start.Lineage);
  }

  // A plays on from its own save: the new archive descends from A's start, not from B's save.
  h.Play(h.a, "A's own progress");
  BackupGame(h.On(h.a), 0);
  const RArchiveRecord as = *h.Matched(h.a);
  EXPECT_EQ(as.Lineage, QStringList{start.Id});
  EXPECT_FALSE(as.DescendsFrom(bs.Id));

  // On B, what "restore --if-newer" judges is a divergence, and the sweep asks which save to keep
  // (left for later here): B's progress stays where it is.
  AppState& b = h.On(h.b);
  FileCloudArchives(b, ListCloudArchives(h.cloud));
  const RCloudState judged = JudgeCloudState(b, 0);
  EXPECT_EQ(judged.State, TCloudState::Diverged);
  EXPECT_EQ(ReadArchiveRecord(h.cloud + u'/' + GameArchiveName(b.GameList[0], judged.Archive))->Id, as.Id);
  ScriptedPrompts later;
  CheckCloudFolder(b, later);
  ASSERT_EQ(later.asked.size(), 1);
  EXPECT_EQ(later.asked[0].caption, rsDivergenceCaption());
  EXPECT_TRUE(later.asked[0].text.contains("pc-a")) << later.asked[0].text.toStdString();
  EXPECT_EQ(h.Read(h.b), "B's progress");
}

TEST(UndoLineage, UndoingTheUndoBringsBackTheRestoredArchivesMatchAndACopyWithoutOneLeavesNoParent) {
  TwoHomes h;
  h.Play(h.a, "A's start");
  BackupGame(h.On(h.a), 0);
  const RArchiveRecord start = *h.Matched(h.a);
  h.Play(h.b, "B's own");
  ScriptedPrompts take;  // B's folder never matched anything: it is asked which to keep, and takes A's
  take.choose = [](const QString&, const QStringList&) { return 1; };
  CheckCloudFolder(h.On(h.b), take);
  ASSERT_EQ(h.Read(h.b), "A's start");
  const RGameList taken = h.b.State.GameList[0];
  ASSERT_EQ(taken.LastArchiveId, start.Id);

  // Undone, then the undo undone: each undo puts back the match of the folder it puts back.
  ScriptedPrompts yes = Yes();
  UndoLastRestore(h.On(h.b), yes);
  ASSERT_EQ(h.Read(h.b), "B's own");
  const RGameList undone = h.b.State.GameList[0];
  EXPECT_NE(undone.LastArchiveId, start.Id);
  UndoLastRestore(h.On(h.b), yes);
  ASSERT_EQ(h.Read(h.b), "A's start");
  EXPECT_EQ(h.b.State.GameList[0].LastArchiveId, taken.LastArchiveId);
  EXPECT_EQ(h.b.State.GameList[0].LastDigest, taken.LastDigest);
  EXPECT_EQ(h.b.State.GameList[0].LastLineage, taken.LastLineage);

  // A copy that an older version took keeps no match: after its undo the lineage is unknown, and
  // the next backup names no parent rather than the archive whose saves were taken out.
  const TSafetySnapshot newest = *NewestSafetySnapshot();
  TempEnv::WriteFile(newest.Path, MakeZip({{"slot.sav", "B's own"}}));
  ASSERT_FALSE(ReadFolderMatch(newest.Path));
  UndoLastRestore(h.On(h.b), yes);
  ASSERT_EQ(h.Read(h.b), "B's own");
  EXPECT_TRUE(h.b.State.GameList[0].LastArchiveId.isEmpty());
  BackupGame(h.On(h.b), 0);
  EXPECT_EQ(h.Matched(h.b)->Lineage, QStringList{});
}

TEST(UndoLineage, AFolderMatchReadsBackOnlyWhenWholeAndOurs) {
  const QString id1 = QString(32, u'a'), id2 = QString(32, u'b'), id3 = QString(32, u'c');
  const QString digest = QString(64, u'd');
  const RFolderMatch full{id1, digest, {id2, id3}};
  EXPECT_EQ(ParseFolderMatch(FormatFolderMatch(full)), full);
  EXPECT_EQ(ParseFolderMatch(FormatFolderMatch({})), RFolderMatch{});
  // Count different ids, separated by blanks.
  const auto ids = [](int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QStringLiteral("%1").arg(i + 1, 32, 16, QChar(u'0'));
    return out.join(u' ').toLatin1();
  };
  EXPECT_EQ(ParseFolderMatch("Sorvane safety copy 1\nmatch: " + id1.toLatin1() +
                             "\nlineage: " + ids(kMaxLineage) + "\n")
                ->Lineage.size(),
            kMaxLineage);
  struct Case {
    const char* what;
    QByteArray comment;
  };
  const Case refused[] = {
      {"no comment", ""},
      {"an archive's record", "Sorvane archive record 1\nid: " + id1.toLatin1() + "\n"},
      {"a bad id", "Sorvane safety copy 1\nmatch: xyz\n"},
      {"a bad digest", "Sorvane safety copy 1\nmatch: " + id1.toLatin1() + "\ndigest: 12\n"},
      {"a loop", "Sorvane safety copy 1\nmatch: " + id1.toLatin1() + "\nlineage: " + id2.toLatin1() + ' ' +
                     id1.toLatin1() + "\n"},
      {"a key twice",
       "Sorvane safety copy 1\nmatch: " + id1.toLatin1() + "\nmatch: " + id2.toLatin1() + "\n"},
      {"a lineage without a match", "Sorvane safety copy 1\nlineage: " + id2.toLatin1() + "\n"},
      {"a byte that is not text", "Sorvane safety copy 1\nmatch: " + id1.toLatin1() + "\n\x01"},
      {"too long a lineage",
       "Sorvane safety copy 1\nmatch: " + id1.toLatin1() + "\nlineage: " + ids(kMaxLineage + 1) + "\n"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ParseFolderMatch(c.comment));
  }
}
