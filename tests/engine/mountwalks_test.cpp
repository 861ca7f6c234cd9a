// Below a save folder, every walk (the backup's listing, the folder's digest, the check for
// unsynced changes, the safety copy) stops at another mounted file system and at links into the
// system's own files, and a restore leaves what is mounted there exactly as it was. A Wine prefix
// whose "Documents" is a bind mount of the home's was packed with the player's documents, and a
// restore of it emptied them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <functional>
#include <memory>
#include <optional>

#include "common/archivename.h"
#include "common/errors.h"
#include "engine/archiverecord.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/foldercontents.h"
#include "engine/interruptedwork.h"
#include "engine/lineage.h"
#include "engine/restore.h"
#include "engine/safetysnapshots.h"
#include "engine/savefolderrules.h"
#include "engine/unsyncedchanges.h"
#include "engine/zip/zipreader.h"
#include "support/mounts.h"

namespace {

constexpr char kPrefix[] = "drive_c/users/me";  // the folders on the way to the Wine prefix's mount

// One situation below a save folder, in a home of its own.
struct Scene {
  TempEnv env;
  QString cloud = env.Path("cloud");
  QString save = env.Path("saves/Zelda");
  Computer pc{env.Path("data"), cloud};
  testmounts::ScopedMount mount;  // after the folders: it goes first
  QString name;                   // what must be left out, relative to the save folder
  QString outside;                // the folder whose contents must stay as they are (empty: none)
  QString changeable;             // a file in it that can be changed (empty: none)

  Scene() {
    TempEnv::WriteFile(save + "/slot1.sav", "old slot");
    TempEnv::WriteFile(save + "/only-here.txt", "not in the archive");
    TempEnv::WriteFile(save + '/' + kPrefix + "/AppData/game.sav", "old game");
    TempEnv::WriteFile(save + '/' + kPrefix + "/beside.txt", "not in the archive either");
    pc.AddGame("Zelda", "zelda.exe", save).LastSave = At(2090, 1, 1, 0, 0);
  }
  LinkRules Links() const { return LinkRules(cloud, pc.State.GameList, 0); }
  // The home's Documents, holding a letter, bind-mounted over the prefix's own; empty when the
  // mount failed (the failure is reported).
  QString BindDocumentsIntoThePrefix() {
    const QString documents = env.Home() + "/Documents";
    TempEnv::WriteFile(documents + "/letter.txt", "dear player");
    const QString onto = save + u'/' + kPrefix + "/Documents";
    QDir().mkpath(onto);
    std::string why;
    if (mount.Bind(documents, onto, why)) return documents;
    ADD_FAILURE() << why;
    return {};
  }
  QStringList Archives() const {
    QStringList paths;
    for (const QString& a : ListCloudArchives(cloud)) paths << cloud + u'/' + a;
    paths.sort();
    return paths;
  }
};

struct Row {
  const char* what;
  // Makes the situation; false with the reason when it cannot be made here.
  std::function<bool(Scene&, std::string& why)> make;
  const char* backupNote;   // what the backup's note says of it
  const char* restoreNote;  // what the restore's warning says of it
  bool file = false;        // the name is a link to a file: the archive's entry is the name itself
};

QStringList EntryNames(const QString& archive) {
  QStringList names;
  for (const ZipEntry& e : ListArchive(archive)) names << e.name;
  return names;
}

bool Under(const QString& entry, const QString& name) {
  return entry == name || entry.startsWith(name + u'/');
}

void ChangeLater(const QString& path, const QByteArray& data) {
  TempEnv::WriteFile(path, data);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.setFileTime(QDateTime(QDate(2095, 1, 1), QTime(12, 0)), QFileDevice::FileModificationTime);
}

// Every walk leaves the row's entry out, all alike, the player hears of it once, and a restore
// makes the rest of the folder the archive's while what is out there stays byte for byte.
void ExpectLeftOutEverywhere(const Row& row) {
  SCOPED_TRACE(row.what);
  Scene s;
  std::string why;
  if (!row.make(s, why)) {
    ADD_FAILURE() << "cannot make the situation: " << why;
    return;
  }
  const QString name = s.name;
  QStringList notes;
  QList<bool> unchanged;
  s.pc.State.JobEnded = [&](const RJobEnd& end) { notes << end.Note, unchanged << end.Unchanged; };

  // Two backups with a change out there between them: the first does not hold it, and the second
  // finds nothing it packs changed, so it makes no archive; the folder's digest agrees and no
  // unsynced change is seen.
  EXPECT_NO_THROW(BackupGame(s.pc.State, 0));
  if (!s.changeable.isEmpty()) ChangeLater(s.outside + u'/' + s.changeable, "changed out there");
  EXPECT_NO_THROW(BackupGame(s.pc.State, 0));
  const QStringList archives = s.Archives();
  ASSERT_EQ(archives.size(), 1);
  EXPECT_EQ(unchanged, (QList<bool>{false, true}));
  const QStringList packed = EntryNames(archives[0]);
  EXPECT_TRUE(packed.contains("slot1.sav")) << packed.join(' ').toStdString();
  EXPECT_TRUE(packed.contains(QString(kPrefix) + "/AppData/game.sav")) << packed.join(' ').toStdString();
  for (const QString& e : packed) EXPECT_FALSE(Under(e, name)) << e.toStdString();
  const auto first = ReadArchiveRecord(archives[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(SaveFolderDigest(s.save, s.Links()), std::optional<QString>(first->Digest));
  EXPECT_FALSE(NewestUnsyncedChange(s.pc.State.GameList[0], s.Links()).has_value());
  ASSERT_EQ(notes.size(), 2);
  EXPECT_TRUE(notes[0].contains(u'"' + name + u'"') && notes[0].contains(row.backupNote))
      << notes[0].toStdString();
  EXPECT_EQ(notes[1], "") << "told once";

  QStringList copied;
  EXPECT_NO_THROW(copied = EntryNames(TakeSafetySnapshot(s.pc.State.GameList[0], s.Links())));
  EXPECT_TRUE(copied.contains("slot1.sav"));
  for (const QString& e : copied) EXPECT_FALSE(Under(e, name)) << "safety copy: " << e.toStdString();

  // An archive that holds entries under the name (from an older version, or made by hand).
  const QString archive = s.cloud + u'/' + BackupFileName("zelda.exe", At(2099, 1, 1, 0, 0));
  QList<TestZipEntry> entries{{"slot1.sav", "new slot"},
                              {QString(kPrefix) + "/AppData/game.sav", "new game"}};
  if (row.file) {
    entries.append({name, "from the archive"});
  } else {
    entries.append({name + "/evil.txt", "from the archive"});
    if (!s.changeable.isEmpty()) entries.append({name + u'/' + s.changeable, "from the archive"});
  }
  TempEnv::WriteFile(archive, MakeZip(entries));
  s.pc.State.GameList[0].Backups = {At(2099, 1, 1, 0, 0)};
  const std::optional<TreeSnapshot> before =
      s.outside.isEmpty() ? std::nullopt : std::optional(TreeSnapshot::Of(s.outside));
  const QFileInfo entryBefore(s.save + u'/' + name);
  QString warning;
  try {
    DoRestoreGame(s.pc.State, 0, 0);
  } catch (const EFileError& e) {
    warning = e.Text();
  }
  EXPECT_EQ(TempEnv::ReadFile(s.save + "/slot1.sav"), "new slot") << warning.toStdString();
  EXPECT_EQ(TempEnv::ReadFile(s.save + u'/' + kPrefix + "/AppData/game.sav"), "new game");
  EXPECT_FALSE(QFileInfo::exists(s.save + "/only-here.txt"));
  EXPECT_FALSE(QFileInfo::exists(s.save + u'/' + kPrefix + "/beside.txt"));
  EXPECT_DOUBLE_EQ(s.pc.State.GameList[0].LastSave, At(2099, 1, 1, 0, 0));
  if (before) EXPECT_EQ(TreeSnapshot::Of(s.outside).DifferenceFrom(*before).toStdString(), "");
  if (before && !entryBefore.isSymLink())  // still mounted where it was
    EXPECT_EQ(TreeSnapshot::Of(s.save + u'/' + name).DifferenceFrom(*before).toStdString(), "");
  EXPECT_EQ(QFileInfo(s.save + u'/' + name).isSymLink(), entryBefore.isSymLink());
  EXPECT_EQ(QFileInfo(s.save + u'/' + name).symLinkTarget(), entryBefore.symLinkTarget());
  const QString told = u'"' + s.save + u'/' + name + u'"';
  EXPECT_EQ(warning.count(told), 1) << warning.toStdString();
  EXPECT_TRUE(warning.contains(row.restoreNote)) << warning.toStdString();
  EXPECT_EQ(LeftoversBeside(s.save), QStringList{});
  EXPECT_EQ(QDir(s.save).entryList({".sorvane-*"}, QDir::AllEntries | QDir::Hidden), QStringList{});
}

constexpr char kMountedNote[] = "sistemas de archivos montados";
constexpr char kMountNotRestored[] = "es otro sistema de archivos montado";
constexpr char kSystemNote[] = "enlaces a archivos del sistema";
constexpr char kSystemNotRestored[] = "en los archivos del sistema";

}  // namespace

TEST(MountsBelowASaveFolder, AreLeftOutOfEveryWalkAndNeverTouchedByARestore) {
  SKIP_UNLESS_MOUNTS();
  const Row rows[] = {
      {"a bind mount of the home's Documents in a Wine prefix (one file system: only the mount says so)",
       [](Scene& s, std::string& why) {
         s.name = QString(kPrefix) + "/Documents";
         s.outside = s.env.Home() + "/Documents";
         s.changeable = "letter.txt";
         TempEnv::WriteFile(s.outside + "/letter.txt", "dear player");
         TempEnv::WriteFile(s.outside + "/taxes/2025.pdf", "numbers");
         QDir().mkpath(s.save + u'/' + s.name);
         return s.mount.Bind(s.outside, s.save + u'/' + s.name, why);
       },
       kMountedNote, kMountNotRestored},
      {"a tmpfs directly in the save folder",
       [](Scene& s, std::string& why) {
         s.name = "cache";
         s.outside = s.save + "/cache";
         s.changeable = "shader.bin";
         QDir().mkpath(s.outside);
         if (!s.mount.Tmpfs(s.outside, why)) return false;
         TempEnv::WriteFile(s.outside + "/shader.bin", "compiled");
         return true;
       },
       kMountedNote, kMountNotRestored},
      {"a bind mount under a hidden name",
       [](Scene& s, std::string& why) {
         s.name = ".mounted";
         s.outside = s.env.Path("elsewhere/hidden");
         s.changeable = "data";
         TempEnv::WriteFile(s.outside + "/data", "kept elsewhere");
         QDir().mkpath(s.save + "/.mounted");
         return s.mount.Bind(s.outside, s.save + "/.mounted", why);
       },
       kMountedNote, kMountNotRestored},
  };
  for (const Row& row : rows) ExpectLeftOutEverywhere(row);
}

TEST(LinksIntoSystemFiles, AreLeftOutInsteadOfFailingTheBackup) {
  // A folder of our own in /dev/shm, so that a restore through the link would show.
  const QString shm = "/dev/shm/sorvane-test-" + QString::number(QCoreApplication::applicationPid());
  if (!QDir().mkpath(shm)) GTEST_SKIP() << "no /dev/shm here";
  const auto removeShm = qScopeGuard([&] { QDir(shm).removeRecursively(); });
  TempEnv::WriteFile(shm + "/state", "shared memory");
  const auto link = [](const char* name, QString target) {
    return [name, target](Scene& s, std::string& why) {
      s.name = name;
      if (QFile::link(target, s.save + u'/' + name)) return true;
      why = "cannot make the link";
      return false;
    };
  };
  const Row rows[] = {
      {"a link to /proc", link("proc", "/proc"), kSystemNote, kSystemNotRestored},
      {"a link into /sys", link("kernel", "/sys/kernel"), kSystemNote, kSystemNotRestored},
      {"a link to a file in /proc", link("mem.sav", "/proc/self/mem"), kSystemNote, kSystemNotRestored, true},
      {"a link to a folder in /dev/shm",
       [&](Scene& s, std::string& why) {
         s.outside = shm;
         s.changeable = "state";
         return link("shm", shm)(s, why);
       },
       kSystemNote, kSystemNotRestored},
      {"a link through a relative path into /proc",
       link("up", "../../../../../../../../../../../../proc/self"), kSystemNote, kSystemNotRestored},
      // Resolves to an ordinary folder for root, and not at all for anybody else.
      {"a link to a folder of files through /proc/1/root",
       [&](Scene& s, std::string& why) {
         s.outside = s.env.Path("elsewhere/through");
         s.changeable = "f.sav";
         TempEnv::WriteFile(s.outside + "/f.sav", "reached through /proc");
         return link("through", "/proc/1/root" + s.outside)(s, why);
       },
       kSystemNote, kSystemNotRestored},
  };
  for (const Row& row : rows) ExpectLeftOutEverywhere(row);
}

// Around a mount point every entry is moved on its own: wherever a move fails, the restore puts
// everything back, and when putting back fails too, the next start does; the mount is never
// carried into a work folder.
TEST(MountsBelowASaveFolder, AFailedRestoreAroundAMountPutsEverythingBack) {
  SKIP_UNLESS_MOUNTS();
  bool completed = false;
  int undoneAtStart = 0;
  for (int failAt = 0; failAt < 40 && !completed; ++failAt) {
    for (const bool putBackFailsToo : {false, true}) {
      const std::string what = "move " + std::to_string(failAt) + (putBackFailsToo ? " and later ones" : "");
      SCOPED_TRACE(what);
      Scene s;
      const QString documents = s.BindDocumentsIntoThePrefix();
      ASSERT_FALSE(documents.isEmpty());
      const QString onto = s.save + u'/' + kPrefix + "/Documents";
      TempEnv::WriteFile(s.save + u'/' + kPrefix + "/.hidden/kept", "kept");
      TempEnv::WriteFile(s.cloud + u'/' + BackupFileName("zelda.exe", At(2099, 1, 1, 0, 0)),
                         MakeZip({{"slot1.sav", "new slot"},
                                  {QString(kPrefix) + "/AppData/game.sav", "new game"},
                                  {QString(kPrefix) + "/new/deeper.sav", "deeper"},
                                  {QString(kPrefix) + "/Documents/letter.txt", "from the archive"}}));
      s.pc.State.GameList[0].Backups = {At(2099, 1, 1, 0, 0)};
      const TreeSnapshot saveBefore = TreeSnapshot::Of(s.save), documentsBefore = TreeSnapshot::Of(documents);

      int calls = 0;
      SetFolderRenameForTesting([&](const QString& from, const QString& to) {
        const int call = calls++;
        return (putBackFailsToo ? call < failAt : call != failAt) && QDir().rename(from, to);
      });
      const auto noHook = qScopeGuard([] { SetFolderRenameForTesting({}); });  // on an early way out
      QString error;
      try {
        DoRestoreGame(s.pc.State, 0, 0);
      } catch (const EFileError& e) {
        error = e.Text();  // a failure, or the warnings of a restore that was made
      }
      SetFolderRenameForTesting({});
      EXPECT_EQ(TreeSnapshot::Of(documents).DifferenceFrom(documentsBefore).toStdString(), "");
      EXPECT_EQ(TreeSnapshot::Of(onto).DifferenceFrom(documentsBefore).toStdString(), "")
          << "still mounted in place";
      if (calls <= failAt) {  // no move failed: the restore was made
        completed = true;
        EXPECT_FALSE(error.contains("No se ha restaurado la copia")) << error.toStdString();
        EXPECT_EQ(TempEnv::ReadFile(s.save + u'/' + kPrefix + "/new/deeper.sav"), "deeper");
        EXPECT_EQ(TempEnv::ReadFile(s.save + u'/' + kPrefix + "/.hidden/kept"), "kept");
        EXPECT_FALSE(QFileInfo::exists(s.save + u'/' + kPrefix + "/beside.txt"));
        EXPECT_EQ(LeftoversBeside(s.save), QStringList{});
        break;
      }
      EXPECT_TRUE(error.contains("No se ha restaurado la copia")) << error.toStdString();
      if (!error.contains("queda como estaba")) {
        // Left for the next start, which puts it back.
        ++undoneAtStart;
        CleanUpSaveFolder(s.save, "Zelda");
      }
      EXPECT_EQ(TreeSnapshot::Of(s.save).DifferenceFrom(saveBefore).toStdString(), "") << error.toStdString();
      EXPECT_EQ(LeftoversBeside(s.save), QStringList{});
    }
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(undoneAtStart, 2);
}

// A save folder that is itself a bind mount of a folder of the same file system: its work folder
// must lie inside it, as for any mount point, since nothing can be moved across the mount's edge.
TEST(MountsBelowASaveFolder, ASaveFolderThatIsABindMountOfItsOwnFileSystemIsRestoredInPlace) {
  SKIP_UNLESS_MOUNTS();
  Scene s;
  const QString real = s.env.Path("real/Zelda");
  TempEnv::WriteFile(real + "/slot1.sav", "old slot");
  std::string why;
  ASSERT_TRUE(s.mount.Bind(real, s.save, why)) << why;
  TempEnv::WriteFile(s.cloud + u'/' + BackupFileName("zelda.exe", At(2099, 1, 1, 0, 0)),
                     MakeZip({{"slot1.sav", "new slot"}, {"profiles/p.sav", "new profile"}}));
  s.pc.State.GameList[0].Backups = {At(2099, 1, 1, 0, 0)};
  EXPECT_NO_THROW(DoRestoreGame(s.pc.State, 0, 0));
  EXPECT_EQ(TempEnv::ReadFile(real + "/slot1.sav"), "new slot");
  EXPECT_EQ(TempEnv::ReadFile(s.save + "/profiles/p.sav"), "new profile");
  EXPECT_FALSE(QFileInfo::exists(real + "/only-here.txt"));
  EXPECT_EQ(LeftoversBeside(s.save), QStringList{});
  EXPECT_EQ(QDir(real).entryList({".sorvane-*"}, QDir::AllEntries | QDir::Hidden), QStringList{});
}

// An archive with a file where a folder on the way to a mount point is: the folder stays (the
// mount with it), the file is not restored, and the player hears why.
TEST(MountsBelowASaveFolder, AFileInTheArchiveDoesNotTakeThePlaceOfAFolderOnTheWayToAMount) {
  SKIP_UNLESS_MOUNTS();
  Scene s;
  const QString documents = s.BindDocumentsIntoThePrefix();
  ASSERT_FALSE(documents.isEmpty());
  const QString onto = s.save + u'/' + kPrefix + "/Documents";
  TempEnv::WriteFile(s.cloud + u'/' + BackupFileName("zelda.exe", At(2099, 1, 1, 0, 0)),
                     MakeZip({{"slot1.sav", "new slot"}, {"drive_c", "a file"}}));
  s.pc.State.GameList[0].Backups = {At(2099, 1, 1, 0, 0)};
  const TreeSnapshot before = TreeSnapshot::Of(documents);
  QString warning;
  try {
    DoRestoreGame(s.pc.State, 0, 0);
  } catch (const EFileError& e) {
    warning = e.Text();
  }
  EXPECT_EQ(TempEnv::ReadFile(s.save + "/slot1.sav"), "new slot");
  EXPECT_FALSE(QFileInfo::exists(s.save + u'/' + kPrefix + "/beside.txt"));
  EXPECT_FALSE(QFileInfo::exists(s.save + u'/' + kPrefix + "/AppData"));
  EXPECT_EQ(TreeSnapshot::Of(documents).DifferenceFrom(before).toStdString(), "");
  EXPECT_EQ(TreeSnapshot::Of(onto).DifferenceFrom(before).toStdString(), "") << "still mounted in place";
  EXPECT_EQ(warning.count(u'"' + onto + u'"'), 1) << warning.toStdString();
  EXPECT_TRUE(warning.contains(kMountNotRestored)) << warning.toStdString();
  EXPECT_EQ(LeftoversBeside(s.save), QStringList{});
}

// The restore as a program of its own, killed hard at each of its steps: the next start leaves the
// save folder wholly old or wholly new, moving the entries around the mount point back or on by
// the journal's names, and what is mounted there never changes.
TEST(MountsBelowASaveFolder, ARestoreKilledAtAnyStepIsSettledAroundTheMountAtTheNextStart) {
  SKIP_UNLESS_MOUNTS();
  const auto prepare = [](Scene& s) {
    const QString documents = s.BindDocumentsIntoThePrefix();
    EXPECT_FALSE(documents.isEmpty());
    TempEnv::WriteFile(s.save + u'/' + kPrefix + "/.hidden/kept", "kept");
    const QString archive = s.env.Path("archive.zip");
    TempEnv::WriteFile(archive, MakeZip({{"slot1.sav", "new slot"},
                                         {QString(kPrefix) + "/AppData/game.sav", "new game"},
                                         {QString(kPrefix) + "/new/deeper.sav", "deeper"}}));
    return archive;
  };
  const auto worker = [](const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(SORVANE_TEST_BIN_DIR "/archive_worker"), args);
    p.waitForFinished(120000);
    return std::pair(p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAll()));
  };
  std::optional<TreeSnapshot> newState;
  {
    Scene s;
    const auto [killed, output] = worker({"restore", s.save, prepare(s), "-1"});
    ASSERT_FALSE(killed) << output.toStdString();
    newState = TreeSnapshot::Of(s.save);
  }
  bool finished = false;
  int settledOld = 0, settledNew = 0;
  for (int step = 0; step < 60 && !finished; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    Scene s;
    const QString archive = prepare(s);
    const TreeSnapshot oldState = TreeSnapshot::Of(s.save);
    const TreeSnapshot documents = TreeSnapshot::Of(s.env.Home() + "/Documents");
    const auto [killed, output] = worker({"restore", s.save, archive, QString::number(step)});
    finished = !killed;
    if (killed) CleanUpSaveFolder(s.save, "Zelda");
    const TreeSnapshot now = TreeSnapshot::Of(s.save);
    if (!killed)
      EXPECT_EQ(now.DifferenceFrom(*newState).toStdString(), "") << output.toStdString();
    else if (now.DifferenceFrom(oldState).isEmpty())
      ++settledOld;
    else if (now.DifferenceFrom(*newState).isEmpty())
      ++settledNew;
    else
      ADD_FAILURE() << "neither old nor new:\n"
                    << now.DifferenceFrom(*newState).toStdString() << "\n"
                    << output.toStdString();
    EXPECT_EQ(TreeSnapshot::Of(s.env.Home() + "/Documents").DifferenceFrom(documents).toStdString(), "");
    EXPECT_EQ(LeftoversBeside(s.save), QStringList{});
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(settledOld, 3);
  EXPECT_GE(settledNew, 3);  // moved on by the journal, or killed after the switch
}
