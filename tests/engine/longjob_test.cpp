// Backups and restores run on a worker thread while the caller's thread goes on handling events,
// one job at a time; their errors come back to the caller as before.
#include "engine/longjob.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "common/archivename.h"
#include "common/errors.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/processmonitor.h"
#include "engine/restore.h"
#include "engine/zip/zipreader.h"

namespace {
class LongJobTest : public TempEnvTest {
 protected:
  void SetUp() override {
    SetClockForTesting([this] { return now; });
    pc.State.ShowJob = [this](TStatus kind, int percent) {
      shown.append({kind, percent});
      if (percent >= 0) EXPECT_TRUE(pc.State.Working);
    };
    // The worker waits until the test's timer on this thread has fired: a job that blocked this
    // thread would see the timeout instead.
    SetLongJobGateForTesting([this] {
      workerThread = QThread::currentThread();
      QElapsedTimer clock;
      clock.start();
      while (!released.load() && clock.elapsed() < 30000) QThread::msleep(5);
    });
  }
  void TearDown() override {
    SetLongJobGateForTesting({});
    SetClockForTesting({});
  }

  // Fires on this thread while the job holds: runs what the test wants done meanwhile, then lets
  // the worker go on.
  void DuringTheJob(std::function<void()> meanwhile) {
    QTimer::singleShot(20, [this, meanwhile] {
      firedDuringJob = pc.State.Working;
      meanwhile();
      released = true;
    });
  }

  // A save folder of a few MiB, so that the progress moves in many steps.
  void WriteSaves(const QString& folder) {
    QByteArray big(6 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char("save data "[i % 10] ^ (i >> 12));
    TempEnv::WriteFile(folder + "/world.sav", big);
    TempEnv::WriteFile(folder + "/slot1.sav", "slot");
  }

  void ExpectProgressOf(TStatus kind) {
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.first(), qMakePair(kind, 0));
    EXPECT_EQ(shown.last(), qMakePair(kind, -1));
    EXPECT_EQ(shown[shown.size() - 2], qMakePair(kind, 100));
    for (qsizetype i = 1; i + 1 < shown.size(); ++i) EXPECT_GE(shown[i].second, shown[i - 1].second);
  }

  TDateTime now = At(2024, 1, 15, 12, 30);
  QString cloud = env.Path("cloud");
  Computer pc{env.Path("data"), cloud};
  QList<QPair<TStatus, int>> shown;
  std::atomic<bool> released{false};
  bool firedDuringJob = false;
  QThread* workerThread = nullptr;
};
}  // namespace

TEST_F(LongJobTest, ABackupPacksOnAWorkerWhileTimersFireAndNoSweepOrPollStartsMeanwhile) {
  WriteSaves(env.Path("saves/a"));
  pc.AddGame("A", "a.exe", env.Path("saves/a"));
  // Another game with a newer archive waiting: a sweep would ask about it; a game marked running
  // that has ended: a poll would back it up.
  RGameList& b = pc.AddGame("B", "b.exe", env.Path("saves/b"));
  b.Running = true;
  TempEnv::WriteFile(env.Path("saves/b/x.sav"), "b");
  TempEnv::WriteFile(cloud + u'/' + BackupFileName("b.exe", At(2024, 1, 10, 9, 0)),
                     MakeZip({{"x.sav", "new"}}));

  ScriptedPrompts prompts;
  DuringTheJob([&] {
    CheckCloudFolder(pc.State, prompts);
    EXPECT_EQ(CheckRunning(pc.State), "\"B\"");
    // The list changed meanwhile: the archive's time still goes to the game it was made of.
    RGameList first;
    first.Name = "New";
    first.Process = "new.exe";
    pc.State.GameList.prepend(first);
  });
  BackupGame(pc.State, 0);

  EXPECT_TRUE(firedDuringJob);
  EXPECT_NE(workerThread, QThread::currentThread());
  EXPECT_FALSE(pc.State.Working);
  EXPECT_TRUE(prompts.asked.isEmpty());
  EXPECT_TRUE(pc.State.GameList[2].Running);  // not backed up meanwhile
  EXPECT_EQ(pc.State.GameList[0].LastSave, 0.0);
  EXPECT_EQ(pc.State.GameList[1].LastSave, now);
  EXPECT_EQ(ListArchive(cloud + u'/' + BackupFileName("a.exe", now)).size(), 2);
  ExpectProgressOf(sBackingUp);

  // Once the job has ended the sweep asks again.
  CheckCloudFolder(pc.State, prompts);
  EXPECT_EQ(prompts.asked.size(), 1);
}

TEST_F(LongJobTest, ARestoreSwapsOnAWorkerAndShowsItsProgress) {
  const QString save = env.Path("saves/a");
  WriteSaves(env.Path("source"));
  pc.AddGame("A", "a.exe", env.Path("source"));
  released = true;  // the archive to restore is made without a hold
  BackupGame(pc.State, 0);
  shown.clear();
  released = false;
  pc.State.GameList[0].SaveFolder = save;
  pc.State.GameList[0].LastSave = 0;
  pc.State.GameList[0].Backups = {now};
  TempEnv::WriteFile(save + "/old.sav", "old");

  DuringTheJob([&] { EXPECT_TRUE(TempEnv::ReadFile(save + "/old.sav") == "old"); });
  DoRestoreGame(pc.State, 0, 0);

  EXPECT_TRUE(firedDuringJob);
  EXPECT_EQ(TempEnv::ReadFile(save + "/world.sav"), TempEnv::ReadFile(env.Path("source/world.sav")));
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot1.sav"), "slot");
  EXPECT_FALSE(QFileInfo::exists(save + "/old.sav"));
  EXPECT_EQ(pc.State.GameList[0].LastSave, now);
  ExpectProgressOf(sRestoring);
}

TEST_F(LongJobTest, AnErrorOnTheWorkerReachesTheCallerAndEndsTheJob) {
  WriteSaves(env.Path("saves/a"));
  pc.AddGame("A", "a.exe", env.Path("saves/a"));
  DuringTheJob([] {});
  pc.State.Config.CloudFolder = env.Path("no such folder");
  EXPECT_THROW(BackupGame(pc.State, 0), EFileError);
  EXPECT_TRUE(firedDuringJob);
  EXPECT_FALSE(pc.State.Working);
  EXPECT_EQ(pc.State.GameList[0].LastSave, 0.0);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.last(), qMakePair(sBackingUp, -1));

  // A caller that forgot to look at Working is refused, and the running job is left alone.
  pc.State.Working = true;
  EXPECT_THROW(RunLongJob(pc.State, sBackingUp, [](const ZipProgress&) {}), EFileError);
  EXPECT_TRUE(pc.State.Working);
}
