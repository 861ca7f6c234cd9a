// A backup or a restore killed hard (SIGKILL) at each of its steps, as a real process: the next
// start finds the save folder wholly old or wholly new and says which, no archive name ever
// holds a partial archive, and this computer's leftovers are cleaned up.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimeZone>
#include <QScopeGuard>
#include <QSet>

#include "engine/archiverecord.h"
#include "engine/backup.h"
#include "engine/enginetestsupport.h"
#include "engine/gameliststore.h"
#include "engine/interruptedwork.h"
#include "engine/safetysnapshots.h"
#include "engine/savefiles.h"
#include "engine/zip/zipwriter.h"
#include "platform/filelock.h"
#include "platform/rawfiles.h"
#include "ziptools.h"

namespace {

struct WorkerRun {
  bool killed = false;
  int exitCode = -1;
  QString output;
};

// shell: when given, the worker runs through bash with these arguments before its own.
WorkerRun RunWorker(const QStringList& args, const QStringList& shell = {}) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  const QString worker = QStringLiteral(SORVANE_TEST_BIN_DIR "/archive_worker");
  if (shell.isEmpty())
    p.start(worker, args);
  else
    p.start("bash", shell + QStringList{worker} + args);
  p.waitForFinished(120000);
  return {p.exitStatus() == QProcess::CrashExit, p.exitCode(), QString::fromUtf8(p.readAll())};
}

// The same under a file size limit (RLIMIT_FSIZE, in KiB): writes past it fail as on a full disk.
WorkerRun RunWorkerWithSizeLimit(int kib, const QStringList& args) {
  return RunWorker(args, {"-c", QString("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(kib)});
}

// A snapshot as one text, for short messages when two differ.
QString Text(const QMap<QString, QByteArray>& snapshot) {
  QStringList lines;
  for (auto it = snapshot.begin(); it != snapshot.end(); ++it)
    lines.append(it.key() + ": " + QString::fromUtf8(it.value().mid(it.value().indexOf('\n') + 1)));
  return lines.join("; ");
}

// Every entry whose name shows it is a restore's or a backup's work.
QStringList WorkLeftIn(const QString& folder) {
  return QDir(folder).entryList({".sorvane-*", "*.part"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

class InterruptionTest : public TempEnvTest {
 protected:
  void MakeOldSaves(const QString& save) {
    for (const QString& entry :
         QDir(save).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
      QFileInfo fi(save + "/" + entry);  // a mount point itself stays; its contents go
      if (fi.isDir() && !fi.isSymLink())
        QDir(fi.filePath()).removeRecursively();
      else
        QFile::remove(fi.filePath());
    }
    // Fixed times, so that every fresh copy snapshots the same.
    WriteTree(save,
              {{"slot1.sav", "old slot"},
               {"only-here.txt", "not in the archive"},
               {"profiles/p.sav", "old profile"},
               {"profiles/.cache/c", "kept, never backed up"},
               {".steam_cloud/remote.vdf", "kept too"}},
              QDateTime(QDate(2024, 1, 2), QTime(3, 4, 6)));
  }

  QString archive = env.Path("new.zip");
  void SetUp() override {
    TempEnv::WriteFile(archive, MakeZip({{"slot1.sav", "new slot"},
                                         {"profiles/p.sav", "new profile"},
                                         {"profiles/more/q.sav", "deeper"},
                                         {"extra.sav", "extra"}}));
  }
};

TEST_F(InterruptionTest, ARestoreKilledAtAnyStepLeavesTheFolderWhollyOldOrWhollyNewAndSaysWhich) {
  // The reference outcome: a restore that ran to the end.
  const QString reference = env.Path("reference/Zelda");
  MakeOldSaves(reference);
  const auto oldState = SnapshotFolder(reference);
  ASSERT_EQ(RunWorker({"restore", reference, archive, "-1"}).exitCode, 0);
  const auto newState = SnapshotFolder(reference);
  ASSERT_NE(oldState, newState);
  ASSERT_TRUE(newState.contains(".steam_cloud/remote.vdf"));

  const QString disk = env.Path("disk");
  QDir().mkpath(disk + "/Zelda");
  const bool mounted =
      QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=4m", "tmpfs", disk + "/Zelda"}) == 0;
  const auto unmount = qScopeGuard([&] {
    if (mounted) QProcess::execute("umount", {disk + "/Zelda"});
  });

  struct Mode {
    const char* name;
    QString save;
    QStringList extra;
  } modes[] = {
      {"swapped in one step", env.Path("saves/Zelda"), {}},
      {"moved entry by entry", env.Path("saves2/Zelda"), {"moves"}},
      {"a mount point", disk + "/Zelda", {}},
  };
  for (const Mode& mode : modes) {
    if (mode.save.startsWith(disk) && !mounted) continue;  // said below
    bool finished = false;
    int kills = 0;
    for (int step = 0; step < 40 && !finished; ++step) {
      MakeOldSaves(mode.save);
      const WorkerRun run =
          RunWorker(QStringList{"restore", mode.save, archive, QString::number(step)} + mode.extra);
      if (!run.killed) {
        EXPECT_EQ(run.exitCode, 0) << mode.name << run.output.toStdString();
        EXPECT_TRUE(SnapshotFolder(mode.save) == newState)
            << mode.name << Text(SnapshotFolder(mode.save)).toStdString();
        finished = true;
      } else {
        ++kills;
        // The next start.
        const QString notes = CleanUpSaveFolder(mode.save, "Zelda").join('\n');
        const auto now = SnapshotFolder(mode.save);
        if (now == oldState) {
          EXPECT_TRUE(notes.contains("queda como estaba antes de restaurar"))
              << mode.name << " step " << step;
        } else {
          EXPECT_TRUE(now == newState)
              << mode.name << " step " << step << ": " << Text(now).toStdString() << "\n"
              << run.output.toStdString();
          EXPECT_TRUE(notes.contains("tiene el contenido de la copia restaurada"))
              << mode.name << " step " << step;
        }
        EXPECT_FALSE(notes.contains("Zelda\" queda") && notes.contains("copia restaurada"));
      }
      EXPECT_EQ(WorkLeftIn(mode.save), QStringList{}) << mode.name << " step " << step;
      EXPECT_EQ(WorkLeftIn(QFileInfo(mode.save).absolutePath()), QStringList{})
          << mode.name << " step " << step;
    }
    EXPECT_TRUE(finished) << mode.name;
    EXPECT_GE(kills, 4) << mode.name;  // the journal, the kept entries and the swap itself
  }
  // Mounting needs root; without it the other cases ran, but the test must not read as passed.
  if (!mounted) GTEST_SKIP() << "cannot mount a tmpfs here (not root?); the mount point case was not tried";
}

TEST_F(InterruptionTest, ARestoreThroughLinksKilledAtAnyStepLeavesAllItsFoldersOldOrAllNew) {
  // Two links lead out of the save folder: the three folders are one restore. Killed anywhere, even
  // after some of them switched or while the old copies go, the next start must bring all three
  // back to their old contents or all three to the new ones, never a mix.
  const QString save = env.Path("saves/Zelda"), shared = env.Path("elsewhere/Shared"),
                second = env.Path("other/Second");
  const QString linked = env.Path("linked.zip");
  TempEnv::WriteFile(linked, MakeZip({{"slot1.sav", "new slot"},
                                      {"second/b.sav", "new b"},
                                      {"shared/a.sav", "new a"},
                                      {"shared/deep/d.sav", "new d"}}));
  const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 6));
  const auto prepare = [&] {
    for (const QString& folder : {save, shared, second}) QDir(folder).removeRecursively();
    WriteTree(save, {{"slot1.sav", "old slot"}, {".steam_cloud/remote.vdf", "kept"}}, when);
    WriteTree(shared, {{"a.sav", "old a"}, {"stale.sav", "old"}, {".sync/state", "kept too"}}, when);
    WriteTree(second, {{"b.sav", "old b"}}, when);
    QFile::link(shared, save + "/shared");
    QFile::link(second, save + "/second");
  };
  const auto snapshot = [&] {
    return QList<QMap<QString, QByteArray>>{SnapshotFolder(save), SnapshotFolder(shared),
                                            SnapshotFolder(second)};
  };
  prepare();
  const auto oldState = snapshot();
  ASSERT_EQ(RunWorker({"restore", save, linked, "-1"}).exitCode, 0);
  const auto newState = snapshot();
  ASSERT_EQ(ReadTree(shared), (QMap<QString, QByteArray>{
                                  {"a.sav", "new a"}, {"deep/d.sav", "new d"}, {".sync/state", "kept too"}}));
  ASSERT_EQ(ReadTree(second), (QMap<QString, QByteArray>{{"b.sav", "new b"}}));

  for (const QStringList& extra : {QStringList{}, QStringList{"moves"}}) {
    const std::string mode = extra.isEmpty() ? "swapped in one step" : "moved entry by entry";
    bool finished = false;
    QSet<QString> seen;  // the steps killed at
    for (int step = 0; step < 80 && !finished; ++step) {
      prepare();
      const WorkerRun run = RunWorker(QStringList{"restore", save, linked, QString::number(step)} + extra);
      finished = !run.killed;
      QString notes;
      if (run.killed) {
        seen.insert(run.output.split('\n', Qt::SkipEmptyParts).value(step));
        // The next start; every other time it comes upon a linked folder's work first, as when
        // that folder is also another game's save folder.
        if (step % 2) notes = CleanUpSaveFolder(shared, "Shared").join('\n');
        notes += CleanUpSaveFolder(save, "Zelda").join('\n');
      } else {
        EXPECT_EQ(run.exitCode, 0) << mode << run.output.toStdString();
      }
      const auto now = snapshot();
      EXPECT_TRUE(now == oldState || now == newState)
          << mode << " step " << step << ": " << Text(now[0]).toStdString() << " | "
          << Text(now[1]).toStdString() << " | " << Text(now[2]).toStdString() << "\n"
          << run.output.toStdString();
      if (run.killed) {  // and the next start says which, the same for every folder
        EXPECT_FALSE(now == oldState && notes.contains("tiene el contenido de la copia restaurada"))
            << mode << " step " << step;
        EXPECT_FALSE(now == newState && notes.contains("queda como estaba")) << mode << " step " << step;
      }
      for (const QString& folder : {save, shared, second}) {
        EXPECT_EQ(WorkLeftIn(folder), QStringList{}) << mode << " step " << step;
        EXPECT_EQ(WorkLeftIn(QFileInfo(folder).absolutePath()), QStringList{}) << mode << " step " << step;
      }
    }
    EXPECT_TRUE(finished) << mode;
    for (const char* step : {"part-switched", "committed", "old-copy-removed"})
      EXPECT_TRUE(seen.contains(step)) << mode << ": never killed at " << step;
  }
}

// The program's own restore, killed at every step. The next start must leave the folder wholly
// old or wholly new; a new one must also be recorded (LastSave, so that the same archive is not
// offered again with a false warning) and named with its archive. However often it was killed,
// the safety copies stay within their limit and none cut short is left.
TEST_F(InterruptionTest, AGameRestoreKilledAnywhereIsRecordedAtTheNextStartAndItsCopiesStayBounded) {
  const QString data = env.Path("data"), cloud = env.Path("cloud"), save = env.Path("saves/Zelda");
  const QString name = "SVA-zelda.exe(2401161000).zip";
  const TDateTime time = At(2024, 1, 16, 10, 0);
  QDir().mkpath(cloud);
  // The archive says where it comes from: a restore finished at the start must record that match
  // too, or the sweep would offer the same archive again as newer.
  const QString packed = env.Path("packed");
  WriteTree(packed, {{"slot1.sav", "new slot"}, {"profiles/p.sav", "new profile"},
                     {"profiles/more/q.sav", "deeper"}, {"extra.sav", "extra"}},
            QDateTime(QDate(2024, 1, 16), QTime(10, 0)));
  RArchiveRecord provenance{NewArchiveId(), "other-pc", QDateTime(QDate(2024, 1, 16), QTime(10, 0), QTimeZone::utc()),
                            {}, {}, {}};
  ZipWriteOptions options;
  options.comment = [&](const QList<ZipWrittenEntry>& entries) {
    provenance.Digest = ContentDigest(entries);
    return FormatArchiveRecord(provenance);
  };
  WriteArchive(cloud + "/" + name, ListSaveFiles(packed), options);
  ASSERT_EQ(ReadArchiveRecord(cloud + "/" + name).value_or(RArchiveRecord{}).Id, provenance.Id);
  QString matched;
  const auto writeList = [&] {
    AppState s;
    s.Config.DataFolder = data;
    s.GameList.append(RGameList{"Zelda", "zelda.exe", save});
    SaveGameList(s);
  };
  const auto nextStart = [&](QString& notes) {
    AppState s;
    s.Config.DataFolder = data;
    s.Config.CloudFolder = cloud;
    LoadGameList(s);
    notes = CleanUpInterruptedWork(s).join('\n');
    AppState reread;
    reread.Config.DataFolder = data;
    LoadGameList(reread);
    matched = reread.GameList.value(0).LastArchiveId;
    return reread.GameList.value(0).LastSave;
  };

  // Copies that runs killed before this one left behind.
  for (int i = 0; i < SafetySnapshotsPerGame + 3; ++i)
    TempEnv::WriteFile(
        SafetySnapshotFolderOf("zelda.exe") + QString("/20200101-000000-%1.zip").arg(i, 3, 10, QChar('0')),
        "an old copy");
  MakeOldSaves(save);
  const auto oldState = SnapshotFolder(save);
  bool finished = false;
  int finishedAtStart = 0;
  QMap<QString, QByteArray> newState;
  for (int step = 0; step < 80 && !finished; ++step) {
    MakeOldSaves(save);
    writeList();
    const WorkerRun run = RunWorker({"game-restore", data, cloud, QString::number(step)});
    QString notes;
    const TDateTime lastSave = nextStart(notes);
    const auto now = SnapshotFolder(save);
    if (!run.killed) {
      ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
      EXPECT_EQ(lastSave, time);
      EXPECT_EQ(matched, provenance.Id);
      finished = true;
    } else if (now == oldState) {
      EXPECT_EQ(lastSave, 0.0) << "step " << step;
      EXPECT_EQ(matched, "") << "step " << step;
      EXPECT_FALSE(notes.contains("completado")) << "step " << step;
    } else {
      ++finishedAtStart;
      EXPECT_TRUE(now.contains("extra.sav") && !now.contains("only-here.txt"))
          << "step " << step << ": " << Text(now).toStdString();
      EXPECT_EQ(lastSave, time) << "step " << step << "\n" << run.output.toStdString();
      EXPECT_EQ(matched, provenance.Id) << "step " << step;
      EXPECT_TRUE(notes.contains(name) && notes.contains("se ha completado")) << notes.toStdString();
    }
    EXPECT_EQ(WorkLeftIn(save), QStringList{}) << "step " << step;
    EXPECT_EQ(WorkLeftIn(QFileInfo(save).absolutePath()), QStringList{}) << "step " << step;
    const QString copies = SafetySnapshotFolderOf("zelda.exe");
    EXPECT_LE(ListSafetySnapshots("zelda.exe").size(), SafetySnapshotsPerGame) << "step " << step;
    EXPECT_EQ(QDir(copies).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList{})
        << "step " << step;
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(finishedAtStart, 2);  // killed after the swap: before and after the old copy went
}

TEST_F(InterruptionTest, ABackupKilledAtAnyStepLeavesNoArchiveAndItsTemporaryFileGoesAtTheNextStart) {
  const QString save = env.Path("saves/Zelda");
  for (int i = 0; i < 5; ++i) TempEnv::WriteFile(save + QString("/slot%1.sav").arg(i), TextBytes(3000 + i));
  const QString cloud = env.Path("cloud");
  const QString target = cloud + "/SVA-zelda.exe(2401161000).zip";
  const QByteArray older = "an older archive of the same minute";
  // Another computer's temporary archive, still being written as far as anyone here can tell.
  const QString foreign = cloud + "/.SVA-zelda.exe(2401161000).zip.0badc0de.12345678.part";
  TempEnv::WriteFile(foreign, "someone else's");

  bool finished = false;
  for (int step = 0; step < 20 && !finished; ++step) {
    TempEnv::WriteFile(target, older);
    const WorkerRun run = RunWorker({"backup", save, target, QString::number(step)});
    if (!run.killed) {
      EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
      EXPECT_EQ(RunTool("unzip", {"-t", target}).exitCode, 0);
      finished = true;
    } else {
      EXPECT_EQ(TempEnv::ReadFile(target), older) << "step " << step;
      ASSERT_EQ(QDir(cloud).entryList({"*.part"}, QDir::Files | QDir::Hidden).size(), 2) << "step " << step;
      EXPECT_EQ(CleanUpCloudFolder(cloud), QStringList{});
    }
    EXPECT_EQ(QDir(cloud).entryList(QDir::Files | QDir::Hidden),
              QStringList({QFileInfo(foreign).fileName(), QFileInfo(target).fileName()}))
        << "step " << step;
  }
  EXPECT_TRUE(finished);
}

// A full disk met by a backup's or a restore's worker threads: an error, no archive, no work left
// behind, the save folder as it was.
TEST_F(InterruptionTest, AFullDiskLeavesNoArchiveAndTheSaveFolderAsItWas) {
  const QString save = env.Path("saves/Zelda"), cloud = env.Path("cloud");
  QDir().mkpath(cloud);
  MakeOldSaves(save);
  TempEnv::WriteFile(save + "/world.bin", RandomBytes(3 << 20, 11));  // more than the limit, in pieces
  const auto before = SnapshotFolder(save);
  const WorkerRun backup = RunWorkerWithSizeLimit(1024, {"backup", save, cloud + "/Zelda.zip", "-1"});
  EXPECT_EQ(backup.exitCode, 1) << backup.output.toStdString();
  EXPECT_TRUE(backup.output.contains("No se puede escribir")) << backup.output.toStdString();
  EXPECT_EQ(QDir(cloud).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{});
  EXPECT_TRUE(SnapshotFolder(save) == before);

  // The restore of an archive whose large file does not fit.
  ASSERT_EQ(RunWorker({"backup", save, cloud + "/Zelda.zip", "-1"}).exitCode, 0);
  TempEnv::WriteFile(save + "/world.bin", "changed since the backup");
  const auto changed = SnapshotFolder(save);
  const WorkerRun restore = RunWorkerWithSizeLimit(1024, {"restore", save, cloud + "/Zelda.zip", "-1"});
  EXPECT_EQ(restore.exitCode, 1) << restore.output.toStdString();
  EXPECT_TRUE(SnapshotFolder(save) == changed) << Text(SnapshotFolder(save)).toStdString();
  EXPECT_EQ(WorkLeftIn(save), QStringList{});
  EXPECT_EQ(WorkLeftIn(QFileInfo(save).absolutePath()), QStringList{});
}

TEST_F(InterruptionTest, TheStartCleansOnlyThisComputersOwnLeftovers) {
  const QString cloud = env.Path("cloud");
  const QString ours = cloud + "/" + TemporaryArchiveName("SVA-a.exe(2401161000).zip", 0xabcd);
  const QString oursInUse = cloud + "/" + TemporaryArchiveName("SVA-b.exe(2401161000).zip", 0x1234);
  const QStringList kept = {
      cloud + "/.SVA-a.exe(2401161000).zip.0badc0de.0000abcd.part",  // another computer's
      cloud + "/.SVA-a.exe(2401161000).zip.0000abcd.part",           // no computer named: unknown
      cloud + "/SVA-a.exe(2401161000).zip",
      oursInUse,
  };
  for (const QString& file : kept + QStringList{ours}) TempEnv::WriteFile(file, "x");
  // A program of ours still writes this one: it holds the lock.
  std::string error;
  const int fd = platform::OpenForReading(QFile::encodeName(oursInUse).toStdString(), error);
  ASSERT_TRUE(platform::TryLock(fd));
  const auto release = qScopeGuard([&] { platform::Close(fd, error); });

  const QString save = env.Path("saves/Zelda");
  MakeOldSaves(save);
  const auto saves = SnapshotFolder(save);
  TempEnv::WriteFile(env.Path("saves/.sorvane-restore-AbC123/new/slot1.sav"), "an unfinished extraction");
  TempEnv::WriteFile(env.Path("saves/.sorvane-old-XyZ789/slot1.sav"), "maybe the only copy");

  AppState state;
  state.Config.CloudFolder = cloud;
  state.GameList.append(RGameList{});
  state.GameList[0].Name = "Zelda";
  state.GameList[0].SaveFolder = save;
  const QStringList notes = CleanUpInterruptedWork(state);

  EXPECT_FALSE(QFileInfo::exists(ours));
  for (const QString& file : kept) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  EXPECT_FALSE(QFileInfo::exists(env.Path("saves/.sorvane-restore-AbC123")));
  EXPECT_EQ(TempEnv::ReadFile(env.Path("saves/.sorvane-old-XyZ789/slot1.sav")), "maybe the only copy");
  ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
  EXPECT_TRUE(notes[0].contains(".sorvane-old-XyZ789"));
  EXPECT_EQ(SnapshotFolder(save), saves);
}

// The clean-up also runs before each command, while the tray program or another command may be
// restoring: a restore that still runs holds its work folder, which is left alone until it ends.
TEST_F(InterruptionTest, ARestoreStillRunningIsLeftToItself) {
  const QString save = env.Path("saves/Zelda");
  MakeOldSaves(save);
  const QString work = env.Path("saves/.sorvane-restore-Run123");
  TempEnv::WriteFile(work + "/new/slot1.sav", "an extraction under way");
  AppState state;
  state.GameList.append(RGameList{});
  state.GameList[0].Name = "Zelda";
  state.GameList[0].Process = "zelda.exe";
  state.GameList[0].SaveFolder = save;
  {
    const platform::FileLock running(QFile::encodeName(work + "/running").toStdString(), false);
    ASSERT_TRUE(running.Held());
    EXPECT_EQ(SettleInterruptedRestores(state, "zelda.exe"), QStringList{});
    EXPECT_EQ(TempEnv::ReadFile(work + "/new/slot1.sav"), "an extraction under way");
  }
  EXPECT_EQ(SettleInterruptedRestores(state, "zelda.exe"), QStringList{});
  EXPECT_FALSE(QFileInfo::exists(work));
}


// The tray program backs a game up while a command-line restore of it lies killed half way: the
// backup settles it first, so the archive holds the whole old save or the whole new one.
TEST_F(InterruptionTest, ABackupAfterARestoreKilledAnywherePacksAWholeSaveNeverAMix) {
  const QString data = env.Path("data"), cloud = env.Path("cloud"), save = env.Path("saves/Zelda");
  const QString restored = "SVA-zelda.exe(2401161000).zip";
  QDir().mkpath(cloud);
  QFile::copy(archive, cloud + "/" + restored);
  bool finished = false;
  int mixesOnDisk = 0;
  for (int step = 0; step < 80 && !finished; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    for (const QString& made : QDir(cloud).entryList({"*.zip"}, QDir::Files))
      if (made != restored) QFile::remove(cloud + "/" + made);
    MakeOldSaves(save);
    {
      AppState s;
      s.Config.DataFolder = data;
      s.GameList.append(RGameList{"Zelda", "zelda.exe", save});
      SaveGameList(s);
    }
    // One by one moves, so that a kill can leave old and new files side by side.
    const WorkerRun run = RunWorker({"game-restore", data, cloud, QString::number(step), "moves"});
    finished = !run.killed;
    const bool oldThere = QFileInfo::exists(save + "/only-here.txt");
    const bool newThere = QFileInfo::exists(save + "/extra.sav");
    if (oldThere == newThere) ++mixesOnDisk;

    AppState s;
    s.Config.DataFolder = data;
    s.Config.CloudFolder = cloud;
    LoadGameList(s);
    BackupGame(s, 0);
    QStringList made = QDir(cloud).entryList({"*.zip"}, QDir::Files);
    made.removeAll(restored);
    ASSERT_EQ(made.size(), 1) << run.output.toStdString();
    const ToolRun listing = RunTool("unzip", {"-Z1", cloud + "/" + made[0]});
    ASSERT_EQ(listing.exitCode, 0) << listing.output.toStdString();
    const QStringList names = listing.output.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_NE(names.contains("only-here.txt"), names.contains("extra.sav")) << names.join(", ").toStdString();
    EXPECT_EQ(WorkLeftIn(QFileInfo(save).absolutePath()), QStringList{});
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(mixesOnDisk, 1);  // or the kills never left the mix this test is about
}

}  // namespace
