// Two computers, one cloud folder, each with its own home, computer tag and clock (injected, off
// by a skew from the world's time, which the test moves on; nobody sleeps through minutes). Each
// row plays a story and says which computer is asked what; after every row no save anybody made
// is lost: each one is still in a save folder or an archive of the cloud folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "engine/archiverecord.h"
#include "engine/backup.h"
#include "engine/cloudstate.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/gameliststore.h"
#include "engine/lineagesweep.h"
#include "engine/restore.h"
#include "engine/zip/zipreader.h"

namespace {
constexpr double kHour = 1.0 / 24, kSecond = 1.0 / 86400;

struct Pc {
  QString tag;
  double skew = 0;  // days this computer's clock is off
  std::unique_ptr<Computer> computer;
  QString save;
  ScriptedPrompts prompts;
  bool yes = true;  // the answer to a restore question
  int choice = -1;  // the answer to a divergence question: 0 keep, 1 take, -1 closed
  RGameList& Game() { return computer->State.GameList[0]; }
  QStringList Restores() const {
    QStringList t;
    for (const auto& q : prompts.asked)
      if (q.caption != rsDivergenceCaption()) t << q.text;
    return t;
  }
  QStringList Divergences() const {
    QStringList t;
    for (const auto& q : prompts.asked)
      if (q.caption == rsDivergenceCaption()) t << q.text;
    return t;
  }
};

class Table {
 public:
  TempEnv env;
  QString cloud = env.Path("cloud");
  TDateTime world = At(2026, 12, 15, 13, 0);
  Pc a, b;
  QSet<QByteArray> made;  // every save state anybody wrote

  explicit Table(double skewA = 0, double skewB = 0) {
    Setup(a, "pc-a", skewA, "a");
    Setup(b, "pc-b", skewB, "b");
  }
  ~Table() { SetClockForTesting({}); }

  void Setup(Pc& pc, const QString& tag, double skew, const QString& home) {
    pc.tag = tag;
    pc.skew = skew;
    pc.computer = std::make_unique<Computer>(env.Path(home + "/data"), cloud);
    pc.computer->State.ComputerTag = tag;
    pc.save = env.Path(home + "/saves");
    pc.computer->AddGame("Clash", "clash.exe", pc.save);
    pc.prompts.answer = [&pc](const QString&, const QString&) { return pc.yes; };
    pc.prompts.choose = [&pc](const QString&, const QStringList&) { return pc.choice; };
  }
  TDateTime ClockOf(const Pc& pc) const { return world + pc.skew; }
  void UseClockOf(const Pc& pc) {
    const TDateTime t = ClockOf(pc);
    SetClockForTesting([t] { return t; });
  }
  // The game runs on pc and ends: the save changes, then the exit is backed up.
  void Play(Pc& pc, const QByteArray& state, double seconds = 20) {
    world += seconds * kSecond;
    UseClockOf(pc);
    WriteSave(pc, state);
    BackupGame(pc.computer->State, 0);
  }
  // The save changes with the time of this computer's clock, not of the machine running the test.
  void WriteSave(Pc& pc, const QByteArray& state) {
    TempEnv::WriteFile(pc.save + "/slot.sav", state);
    QFile f(pc.save + "/slot.sav");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(ToQDateTime(ClockOf(pc)), QFileDevice::FileModificationTime));
    made.insert(state);
  }
  void Sweep(Pc& pc, double seconds = 5) {
    world += seconds * kSecond;
    UseClockOf(pc);
    CheckCloudFolder(pc.computer->State, pc.prompts);
  }
  QByteArray SaveOf(const Pc& pc) const { return TempEnv::ReadFile(pc.save + "/slot.sav"); }
  QStringList Archives() const { return ListCloudArchives(cloud); }

  // Every state anybody made is in a save folder or in an archive.
  QStringList Lost() const {
    QSet<QByteArray> there{SaveOf(a), SaveOf(b)};
    for (const QString& name : Archives()) {
      QTemporaryDir out;
      ExtractAll(cloud + u'/' + name, out.path());
      there.insert(TempEnv::ReadFile(out.path() + "/slot.sav"));
    }
    QStringList lost;
    for (const QByteArray& s : made)
      if (!there.contains(s)) lost << QString::fromUtf8(s);
    return lost;
  }
};

// A restore question that a computer was asked, about a state by another computer.
bool AskedToRestore(const Pc& pc, int times) { return pc.Restores().size() == times; }
}  // namespace

TEST(TwoComputersTable, QuickSessionsOnAThenBPlaysAndNoArchiveIsReplaced) {
  // Three exits on A within 35 s, then B: asked A restore of A's newest; A asked to restore B's
  // progress; B never offered A's older sessions.
  Table t;
  t.Play(t.a, "A1", 0);
  t.Play(t.a, "A2", 15);
  t.Play(t.a, "A3", 20);
  EXPECT_EQ(t.Archives().size(), 3);
  t.Sweep(t.b);  // 13:00:40 by B's clock
  ASSERT_TRUE(AskedToRestore(t.b, 1));
  EXPECT_EQ(t.SaveOf(t.b), "A3");
  t.Play(t.b, "B1", 10);
  EXPECT_EQ(t.Archives().size(), 4);  // B took the next free minute: nothing was replaced
  t.Sweep(t.a);
  EXPECT_TRUE(AskedToRestore(t.a, 1));
  EXPECT_EQ(t.SaveOf(t.a), "B1");
  t.Sweep(t.b);
  t.Sweep(t.a);
  EXPECT_TRUE(AskedToRestore(t.b, 1));
  EXPECT_TRUE(AskedToRestore(t.a, 1));
  EXPECT_TRUE(t.a.Divergences().isEmpty() && t.b.Divergences().isEmpty());
  EXPECT_EQ(t.Lost(), QStringList{});
}

TEST(TwoComputersTable, SkewedClocksNeverDecideWhichSaveIsNewer) {
  // Q (computer a) is off by the skew; P (b) is on time. From a common state: Q saves v1, P is
  // asked to restore it and plays v2 a minute later, Q is asked to restore v2; neither is offered
  // the older state again, and nobody is told of a clock.
  for (const double skew : {-3 * kHour, 3 * kHour, 2.0}) {
    SCOPED_TRACE(skew);
    Table t(skew, 0);
    t.Play(t.a, "S");
    t.Sweep(t.b);
    ASSERT_EQ(t.SaveOf(t.b), "S");
    t.Play(t.a, "v1", 60);
    t.Sweep(t.b);
    EXPECT_TRUE(AskedToRestore(t.b, 2));
    EXPECT_EQ(t.SaveOf(t.b), "v1");
    t.Play(t.b, "v2", 60);
    t.Sweep(t.a);
    EXPECT_TRUE(AskedToRestore(t.a, 1));
    EXPECT_EQ(t.SaveOf(t.a), "v2");
    t.Sweep(t.b);
    t.Sweep(t.a);
    EXPECT_TRUE(AskedToRestore(t.b, 2));
    EXPECT_TRUE(AskedToRestore(t.a, 1));
    EXPECT_EQ(t.a.prompts.messages, QStringList{});
    EXPECT_EQ(t.b.prompts.messages, QStringList{});
    EXPECT_EQ(t.Lost(), QStringList{});
  }
}

TEST(TwoComputersTable, SavingApartFromOneStateIsADivergenceAskedOnceOnEachComputer) {
  // Both play from S while their sync client is off; each is asked once which save to go on with,
  // naming the game, both computers and both times. A takes B's save (A's own goes to the cloud
  // folder first); B keeps its own. Nobody is asked again, and both saves stay.
  Table t;
  t.Play(t.a, "S");
  t.Sweep(t.b);
  t.Play(t.a, "A1", 60);
  t.Play(t.b, "B1", 30);
  t.a.choice = 1;
  t.b.choice = 0;
  t.Sweep(t.a);
  ASSERT_EQ(t.a.Divergences().size(), 1);
  const QString text = t.a.Divergences()[0];
  EXPECT_TRUE(text.contains("\"Clash\"") && text.contains("pc-a") && text.contains("pc-b")) << text.toStdString();
  EXPECT_EQ(t.SaveOf(t.a), "B1");
  t.Sweep(t.b);
  EXPECT_EQ(t.b.Divergences().size(), 1);
  EXPECT_EQ(t.SaveOf(t.b), "B1");
  for (int i = 0; i < 3; ++i) {
    t.Sweep(t.a);
    t.Sweep(t.b);
  }
  EXPECT_EQ(t.a.prompts.asked.size(), 1);
  EXPECT_EQ(t.b.prompts.asked.size(), 2);  // S, then the divergence
  // A plays on from B's save: B is offered that as newer, with no divergence.
  t.Play(t.a, "A2 after B1", 60);
  t.Sweep(t.b);
  EXPECT_TRUE(AskedToRestore(t.b, 2));
  EXPECT_EQ(t.SaveOf(t.b), "A2 after B1");
  EXPECT_EQ(t.Lost(), QStringList{});
}

TEST(TwoComputersTable, ConflictCopiesOfTheSyncClientAreFiledJudgedAndKept) {
  // Both wrote SVA-clash.exe(2612151319).zip while apart; the sync client kept one under that name
  // and the other under its conflict name. Each computer is asked once about the other's save.
  for (const QString& mark : {QString(".sync-conflict-20261215-131912-ABCDEFG"),
                              QString(" (pc-b's conflicted copy 2026-12-15)"), QString(" (1)")}) {
    SCOPED_TRACE(mark.toStdString());
    Table t;
    t.world = At(2026, 12, 15, 13, 0);
    t.Play(t.a, "S");
    t.Sweep(t.b);
    // B writes into a folder of its own (apart), at the same minute as A.
    t.b.computer->State.Config.CloudFolder = t.env.Path("b/offline");
    QDir().mkpath(t.env.Path("b/offline"));
    t.world = At(2026, 12, 15, 13, 19, 5);
    t.Play(t.a, "A1", 0);
    t.Play(t.b, "B1", 7);
    // The sync client meets both under one name.
    const QString name = "SVA-clash.exe(2612151319)";
    ASSERT_TRUE(QFile::rename(t.env.Path("b/offline/" + name + ".zip"), t.cloud + u'/' + name + mark + ".zip"));
    t.b.computer->State.Config.CloudFolder = t.cloud;
    t.Sweep(t.a);
    t.Sweep(t.b);
    t.Sweep(t.a);
    t.Sweep(t.b);
    EXPECT_EQ(t.a.Divergences().size(), 1);
    EXPECT_EQ(t.b.Divergences().size(), 1);
    EXPECT_EQ(t.Lost(), QStringList{});
  }
}

TEST(TwoComputersTable, IdenticalContentSavedOnBothNeedsNoQuestion) {
  // From S, both end with the same save: nobody is asked; A's next save is offered to B as newer.
  Table t;
  t.Play(t.a, "S");
  t.Sweep(t.b);
  t.Play(t.a, "same", 60);
  t.Play(t.b, "same", 60);
  t.Sweep(t.a);
  t.Sweep(t.b);
  EXPECT_EQ(t.a.prompts.asked.size(), 0);
  EXPECT_EQ(t.b.prompts.asked.size(), 1);  // S
  t.Play(t.a, "A2", 60);
  t.Sweep(t.b);
  EXPECT_TRUE(AskedToRestore(t.b, 2));
  EXPECT_TRUE(t.b.Divergences().isEmpty());
  EXPECT_EQ(t.SaveOf(t.b), "A2");
  EXPECT_EQ(t.Lost(), QStringList{});
}

TEST(TwoComputersTable, AnArchiveDeletedOnOneSideBreaksNoLineage) {
  // A's archive that B's save descends from is deleted: A is still asked to restore B's save as
  // newer; then B's newest archive is deleted before A sees it: nobody is asked, B keeps its save.
  Table t;
  t.Play(t.a, "A1");
  t.Sweep(t.b);
  t.Play(t.b, "B1", 60);
  ASSERT_TRUE(QFile::remove(t.cloud + "/SVA-clash.exe(2612151300).zip"));
  t.Sweep(t.a);
  EXPECT_TRUE(AskedToRestore(t.a, 1));
  EXPECT_EQ(t.SaveOf(t.a), "B1");
  t.Play(t.b, "B2", 60);
  const QStringList archives = t.Archives();
  ASSERT_TRUE(QFile::remove(t.cloud + u'/' + archives.filter("1302").value(0)));
  t.Sweep(t.a);
  EXPECT_TRUE(AskedToRestore(t.a, 1));
  EXPECT_TRUE(t.a.Divergences().isEmpty());
  EXPECT_EQ(t.SaveOf(t.b), "B2");
  t.made.remove("A1");  // deleted by hand above, on purpose
  EXPECT_EQ(t.Lost(), QStringList{});
}

TEST(TwoComputersTable, RetentionPrunesAncestorsButNeverABranchsNewest) {
  // Two archives kept per game. B played B1 from A1 long ago (an old stamp) while A went on to
  // A5: A1..A3 go, B1 stays, A is asked about the divergence and B is asked about it too, and
  // B's lineage still tells that A5 descends from A1 although A1 is gone.
  Table t;
  t.a.computer->State.Config.BackupsToKeep = 2;
  t.b.computer->State.Config.BackupsToKeep = 2;
  t.Play(t.a, "A1");
  t.Sweep(t.b);
  t.Play(t.b, "B1", 60);
  for (const char* s : {"A2", "A3", "A4", "A5"}) t.Play(t.a, s, 60);
  EXPECT_EQ(t.Archives().size(), 3);  // A4, A5 and B's branch
  t.Sweep(t.a);
  EXPECT_EQ(t.a.Divergences().size(), 1);
  t.Sweep(t.b);
  EXPECT_EQ(t.b.Divergences().size(), 1);
  for (const char* s : {"A1", "A2", "A3"}) t.made.remove(s);  // pruned on purpose: A4, A5 descend from them
  EXPECT_EQ(t.Lost(), QStringList{});

  // A second story: B is never offered A5 as a divergence when it only fell behind.
  Table u;
  u.a.computer->State.Config.BackupsToKeep = 2;
  u.Play(u.a, "A1");
  u.Sweep(u.b);
  for (const char* s : {"A2", "A3", "A4"}) u.Play(u.a, s, 60);
  u.Sweep(u.b);
  EXPECT_TRUE(AskedToRestore(u.b, 2));
  EXPECT_TRUE(u.b.Divergences().isEmpty());
  EXPECT_EQ(u.SaveOf(u.b), "A4");
}

TEST(TwoComputersTable, AnArchiveWithoutARecordIsJudgedByItsStampAgainstTheRecordedOnes) {
  // Archives an older version or another tool put in the cloud folder carry no record. Stamped
  // before the newest recorded archive, one is history; stamped after it, it is the newest save,
  // offered to both computers and never called up to date.
  Table t;
  t.Play(t.a, "A1");  // 13:00
  t.Sweep(t.b);
  ASSERT_TRUE(AskedToRestore(t.b, 1));
  const auto state = [&t](Pc& pc) {
    FileCloudArchives(pc.computer->State, t.Archives());
    return JudgeCloudState(pc.computer->State, 0);
  };
  const auto byHand = [&t](const QString& hhmm, const QByteArray& save) {
    TempEnv::WriteFile(t.cloud + "/SVA-clash.exe(261215" + hhmm + ").zip", MakeZip({{"slot.sav", save}}));
    t.made.insert(save);
  };
  byHand("1250", "by hand before A1");
  t.Sweep(t.b);
  t.Sweep(t.a);
  EXPECT_TRUE(AskedToRestore(t.b, 1));
  EXPECT_TRUE(t.a.prompts.asked.isEmpty());
  EXPECT_EQ(state(t.b).State, TCloudState::UpToDate);

  t.world = At(2026, 12, 15, 13, 12);
  byHand("1310", "by hand after A1");
  const RCloudState judged = state(t.b);
  EXPECT_EQ(judged.State, TCloudState::NewerInCloud);
  EXPECT_EQ(judged.Archive, At(2026, 12, 15, 13, 10));
  t.Sweep(t.b);
  t.Sweep(t.a);
  EXPECT_TRUE(AskedToRestore(t.b, 2));
  EXPECT_TRUE(AskedToRestore(t.a, 1));
  EXPECT_EQ(t.SaveOf(t.b), "by hand after A1");
  EXPECT_EQ(t.SaveOf(t.a), "by hand after A1");
  EXPECT_EQ(state(t.b).State, TCloudState::UpToDate);
  t.Sweep(t.b);
  EXPECT_TRUE(AskedToRestore(t.b, 2));
  EXPECT_EQ(t.Lost(), QStringList{});
}

TEST(TwoComputersTable, ASaveSetAsideByAChoiceOutlivesRetentionAndIsListedAsSetAside) {
  // Two archives kept per game. A and B saved apart from S; A chooses, then plays on long enough
  // for retention to reach the save its choice set aside: that save stays, on every computer.
  const struct {
    const char* story;
    int choice;           // 0 keep A's save, 1 take B's
    QByteArray unsaved;   // A's save changed after its last backup; empty: it did not
    QByteArray setAside;  // the save that must outlive retention
  } rows[] = {
      {"A keeps its own save: B's is set aside", 0, "", "B1"},
      {"A takes B's save, its own already backed up", 1, "", "A1"},
      {"A takes B's save, its own changed since: backed up first", 1, "A1 and more", "A1 and more"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.story);
    Table t;
    t.a.computer->State.Config.BackupsToKeep = 2;
    t.b.computer->State.Config.BackupsToKeep = 2;
    t.Play(t.a, "S");
    t.Sweep(t.b);
    t.Play(t.a, "A1", 60);
    t.Play(t.b, "B1", 30);
    if (!row.unsaved.isEmpty()) t.WriteSave(t.a, row.unsaved);
    t.a.choice = row.choice;
    t.Sweep(t.a);
    ASSERT_EQ(t.a.Divergences().size(), 1);
    for (const char* s : {"A2", "A3", "A4", "A5"}) t.Play(t.a, s, 60);
    t.b.choice = 1;
    t.Sweep(t.b);
    t.Play(t.b, "B6", 60);

    QStringList setAside;
    for (const QString& name : SetAsideArchives(t.a.computer->State, t.Archives())) {
      QTemporaryDir out;
      ExtractAll(t.cloud + u'/' + name, out.path());
      setAside << QString::fromUtf8(TempEnv::ReadFile(out.path() + "/slot.sav"));
    }
    EXPECT_EQ(setAside, QStringList{QString::fromLatin1(row.setAside)});
    // Retention did prune (S is gone), but not the save set aside.
    t.made = {"S", row.setAside};
    EXPECT_EQ(t.Lost(), QStringList{"S"});
  }
}

TEST(TwoComputersTable, ARestoreQuestionShowsTheRecordsTimesNotTheNamesMinutes) {
  // B's save is newer than A's, but its archive's name carries an older minute (a name freed by
  // retention taken again): the question tells the times the records give.
  Table t;
  t.Play(t.a, "A1");  // 13:00:20, named 13:00
  t.Sweep(t.b);
  t.Play(t.b, "B1 after A1", 240);
  QStringList mine = t.Archives().filter("1304");
  ASSERT_EQ(mine.size(), 1);
  const QString older = "SVA-clash.exe(2612151258).zip";
  ASSERT_TRUE(QFile::rename(t.cloud + u'/' + mine[0], t.cloud + u'/' + older));
  t.Sweep(t.a);
  ASSERT_TRUE(AskedToRestore(t.a, 1));
  const auto recorded = [&t](const QString& name) {
    const std::optional<RArchiveRecord> r = ReadArchiveRecord(t.cloud + u'/' + name);
    return r ? FromQDateTime(r->Time.toLocalTime()) : 0.0;
  };
  const TDateTime b1 = recorded(older), a1 = recorded("SVA-clash.exe(2612151300).zip");
  ASSERT_GT(b1, a1);
  EXPECT_EQ(t.a.Restores()[0], RestoreQuestionText("Clash", b1, a1));
  EXPECT_EQ(t.SaveOf(t.a), "B1 after A1");
}
