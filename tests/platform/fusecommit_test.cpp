// The no-replace commit on every kind of folder a cloud folder can be: a local one (the kernel's
// no-replace rename, and the checked rename picked directly), and FUSE mounts that have neither a
// no-replace rename nor hard links (an rclone mount in each cache mode, exfat-fuse), where the
// commit has to check the name, rename, and check what lies under the name afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/durablefile.h"
#include "platform/linux/commitlock.h"
#include "support/fusemounts.h"
#include "support/tempenv.h"

using namespace platform;
using testmounts::FuseKind;

namespace {

struct Place {
  std::optional<FuseKind> fuse;  // none: a folder in the test's temporary folder
  NoReplaceMethod method;
  const char* how;
};

// Every row goes through the checked rename but the first, which takes the kernel's way: the
// FUSE rows with Best show that the commit finds its way there by itself.
const Place kPlaces[] = {
    {std::nullopt, NoReplaceMethod::Best, "local folder, kernel no-replace rename"},
    {std::nullopt, NoReplaceMethod::CheckedRename, "local folder, checked rename"},
    {std::nullopt, NoReplaceMethod::CheckedRenameLockFile, "local folder, checked rename under a lock file"},
    {FuseKind::RcloneCacheOff, NoReplaceMethod::Best, "as it comes"},
    {FuseKind::RcloneCacheOff, NoReplaceMethod::CheckedRenameLockFile, "under a lock file"},
    {FuseKind::RcloneCacheWrites, NoReplaceMethod::Best, "as it comes"},
    {FuseKind::RcloneCacheWrites, NoReplaceMethod::CheckedRenameLockFile, "under a lock file"},
    {FuseKind::RcloneCacheFull, NoReplaceMethod::Best, "as it comes"},
    {FuseKind::RcloneCacheFull, NoReplaceMethod::CheckedRenameLockFile, "under a lock file"},
    {FuseKind::Exfat, NoReplaceMethod::Best, "as it comes"},
    {FuseKind::Exfat, NoReplaceMethod::CheckedRenameLockFile, "under a lock file"},
};

// Larger than both ends the comparison reads, so that its middle is not looked at.
QByteArray ArchiveBytes(quint32 seed, int size = 200 << 10) {
  QByteArray data(size, Qt::Uninitialized);
  QRandomGenerator rng(seed);
  rng.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
  return data;
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// A file's bytes, or "(missing)": a row that goes wrong goes on to show all that went wrong.
QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

std::string Str(const QString& path) { return QFile::encodeName(path).toStdString(); }

class FuseCommit : public TempEnvTest {
 protected:
  void TearDown() override { SetCommitStepHookForTesting({}); }

  // Runs body in a fresh folder for every row whose file system can be had here, one mount per
  // file system. Rows that cannot run make the test skip at the end, with their reasons.
  void ForEachPlace(const std::function<void(const Place&, const QString& folder)>& body,
                    bool checkedOnly = false) {
    std::string skipped;
    int round = 0;
    for (const std::optional<FuseKind> fuse :
         {std::optional<FuseKind>{}, std::optional(FuseKind::RcloneCacheOff),
          std::optional(FuseKind::RcloneCacheWrites), std::optional(FuseKind::RcloneCacheFull),
          std::optional(FuseKind::Exfat)}) {
      const QString work = env.Path(QStringLiteral("fs%1").arg(round++));
      QDir().mkpath(work + "/mnt");
      testmounts::FuseMount mount;
      if (fuse) {
        if (const std::string why = testmounts::CannotMountFuseReason(*fuse); !why.empty()) {
          skipped += std::string(testmounts::FuseKindName(*fuse)) + ": " + why + "; ";
          continue;
        }
        std::string error;
        ASSERT_TRUE(mount.Mount(*fuse, work, work + "/mnt", error))
            << testmounts::FuseKindName(*fuse) << ": " << error;
      }
      int row = 0;
      for (const Place& place : kPlaces) {
        if (place.fuse != fuse || (checkedOnly && !place.fuse && place.method == NoReplaceMethod::Best))
          continue;
        SCOPED_TRACE(std::string(fuse ? testmounts::FuseKindName(*fuse) : "") + " " + place.how);
        const QString folder = work + QStringLiteral("/mnt/row%1").arg(row++);
        ASSERT_TRUE(QDir().mkpath(folder));
        body(place, folder);
      }
    }
    if (!skipped.empty()) GTEST_SKIP() << "rows that cannot run here: " << skipped;
  }
};

}  // namespace

TEST_F(FuseCommit, ANewNameLandsWholeAndATakenNameKeepsItsFileByteForByte) {
  ForEachPlace([](const Place& place, const QString& folder) {
    const QString temp = folder + "/.SVA-game.exe(2401151230).zip.0a1b2c3d.12345678.part";
    const QString taken = folder + "/SVA-game.exe(2401151230).zip";
    const QString free = folder + "/SVA-game.exe(2401151231).zip";
    const QByteArray ours = ArchiveBytes(1), theirs = ArchiveBytes(2);
    TempEnv::WriteFile(temp, ours);
    TempEnv::WriteFile(taken, theirs);
    std::string error;

    EXPECT_EQ(CommitFileNoReplace(Str(temp), Str(taken), error, place.method), CommitOutcome::NameTaken)
        << error;
    EXPECT_TRUE(Contents(taken) == theirs);
    EXPECT_TRUE(Contents(temp) == ours);  // kept for the next free name

    EXPECT_EQ(CommitFileNoReplace(Str(temp), Str(free), error, place.method), CommitOutcome::Done) << error;
    EXPECT_TRUE(Contents(free) == ours);
    EXPECT_TRUE(Contents(taken) == theirs);
    // Neither the temporary file nor a lock file stays behind.
    EXPECT_EQ(Entries(folder), QStringList({QFileInfo(taken).fileName(), QFileInfo(free).fileName()}));

    EXPECT_EQ(CommitFileNoReplace(Str(folder + "/.missing.part"), Str(folder + "/SVA-x(2401151230).zip"),
                                  error, place.method),
              CommitOutcome::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(QFile::exists(folder + "/SVA-x(2401151230).zip"));
  });
}

TEST_F(FuseCommit, OnExfatANameInOtherLetterCaseHoldsTheName) {
  // exFAT ignores letter case: a rename onto "sva-..." would replace "SVA-...".
  const QString work = env.Path("exfat");
  QDir().mkpath(work + "/mnt");
  if (const std::string why = testmounts::CannotMountFuseReason(FuseKind::Exfat); !why.empty())
    GTEST_SKIP() << why;
  testmounts::FuseMount mount;
  std::string error;
  ASSERT_TRUE(mount.Mount(FuseKind::Exfat, work, work + "/mnt", error)) << error;
  const QString temp = work + "/mnt/.a.part", taken = work + "/mnt/SVA-Game.exe(2401151230).zip";
  TempEnv::WriteFile(temp, ArchiveBytes(1));
  TempEnv::WriteFile(taken, ArchiveBytes(2));
  for (const NoReplaceMethod method : {NoReplaceMethod::Best, NoReplaceMethod::CheckedRename}) {
    EXPECT_EQ(CommitFileNoReplace(Str(temp), Str(work + "/mnt/sva-game.EXE(2401151230).ZIP"), error, method),
              CommitOutcome::NameTaken);
    EXPECT_TRUE(Contents(taken) == ArchiveBytes(2));
  }
}

TEST_F(FuseCommit, CommitsToOneNameAtOnceLandOneAndRefuseTheOthers) {
  // Four programs of this computer commit to the same name at the same moment, each pausing after
  // finding the name free: the lock lets only one find it so.
  SetCommitStepHookForTesting([](const char* step) {
    if (std::string(step) == "name-checked") std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  ForEachPlace(
      [](const Place& place, const QString& folder) {
        constexpr int kWriters = 4;
        const QString target = folder + "/SVA-game.exe(2401151230).zip";
        std::vector<QString> temps;
        for (int k = 0; k < kWriters; ++k) {
          temps.push_back(folder + QStringLiteral("/.w%1.part").arg(k));
          TempEnv::WriteFile(temps.back(), ArchiveBytes(quint32(10 + k)));
        }
        std::vector<CommitOutcome> outcomes(kWriters);
        std::vector<std::thread> writers;
        for (int k = 0; k < kWriters; ++k)
          writers.emplace_back([&, k] {
            std::string error;
            outcomes[size_t(k)] =
                CommitFileNoReplace(Str(temps[size_t(k)]), Str(target), error, place.method);
          });
        for (std::thread& t : writers) t.join();

        int done = 0;
        for (int k = 0; k < kWriters; ++k) {
          if (outcomes[size_t(k)] == CommitOutcome::Done) {
            ++done;
            EXPECT_TRUE(Contents(target) == ArchiveBytes(quint32(10 + k)));
          } else {
            EXPECT_EQ(outcomes[size_t(k)], CommitOutcome::NameTaken);
            EXPECT_TRUE(Contents(temps[size_t(k)]) == ArchiveBytes(quint32(10 + k)));
          }
        }
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Entries(folder).size(), kWriters);  // the archive and the refused temporary files
      },
      true);
}

TEST_F(FuseCommit, AFileThatTakesTheNameJustAfterTheRenameFailsTheCommitAndIsLeftAlone) {
  // What a sync client might do: put its own file under the name the moment it was taken. The
  // commit must not report an archive that is not there, nor touch the other file.
  QString target;
  const QByteArray theirs = ArchiveBytes(2);
  SetCommitStepHookForTesting([&](const char* step) {
    if (std::string(step) == "renamed") TempEnv::WriteFile(target, theirs);
  });
  ForEachPlace(
      [&](const Place& place, const QString& folder) {
        const QString temp = folder + "/.a.part";
        target = folder + "/SVA-game.exe(2401151230).zip";
        TempEnv::WriteFile(temp, ArchiveBytes(1));
        std::string error;

        EXPECT_EQ(CommitFileNoReplace(Str(temp), Str(target), error, place.method), CommitOutcome::Failed);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(Contents(target) == theirs);
        EXPECT_EQ(Entries(folder), QStringList{QFileInfo(target).fileName()});
      },
      true);
}

TEST_F(FuseCommit, ALockFileLeftByAProgramThatDiedIsBrokenAndAnotherComputersIsLeftAlone) {
  // A program that ended without removing its lock file (killed) must not hold up every later
  // backup; nor must one that outlived any commit, whoever holds it (a file system that brought
  // a removed file back). The lock file of another computer, synced into the folder, concerns
  // that computer only.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  std::ifstream bootId("/proc/sys/kernel/random/boot_id");
  std::string boot;
  std::getline(bootId, boot);
  // This process's start time: the lock below names a live owner.
  std::ifstream statFile("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  QByteArray started = QByteArray::fromStdString(stat.substr(stat.rfind(')') + 2)).split(' ').value(19);
  const struct {
    const char* name;
    QByteArray content;
    int ageSeconds;
  } locks[] = {
      {"its owner has ended", QByteArray::fromStdString(boot) + ' ' + QByteArray::number(gone) + " 12345 1\n",
       30},
      {"older than any commit",
       QByteArray::fromStdString(boot) + ' ' + QByteArray::number(::getpid()) + ' ' + started + " 1\n", 600},
  };
  ForEachPlace([&](const Place& place, const QString& folder) {
    if (place.method != NoReplaceMethod::CheckedRenameLockFile) return;
    for (const auto& lock : locks) {
      SCOPED_TRACE(lock.name);
      const QString stale = folder + "/" + QString::fromStdString(CommitLockFileName());
      const QString otherComputers = folder + "/.sorvane-commit.00000000.lock";
      TempEnv::WriteFile(stale, lock.content);
      const struct timespec then[2] = {{::time(nullptr) - lock.ageSeconds, 0},
                                       {::time(nullptr) - lock.ageSeconds, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, Str(stale).c_str(), then, 0), 0);
      TempEnv::WriteFile(otherComputers, "other-boot 1 1 1\n");
      const QString temp = folder + "/.a.part", target = folder + "/SVA-game.exe(2401151230).zip";
      QFile::remove(target);
      TempEnv::WriteFile(temp, ArchiveBytes(1));
      std::string error;

      EXPECT_EQ(CommitFileNoReplace(Str(temp), Str(target), error, place.method), CommitOutcome::Done)
          << error;
      EXPECT_EQ(Entries(folder),
                QStringList({".sorvane-commit.00000000.lock", QFileInfo(target).fileName()}));
      EXPECT_EQ(Contents(otherComputers), "other-boot 1 1 1\n");
    }
  });
}
