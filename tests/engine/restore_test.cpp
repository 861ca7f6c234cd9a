#include "engine/restore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTranslator>
#include <cerrno>

#include "common/archivename.h"
#include "common/datetimetext.h"
#include "common/errors.h"
#include "engine/backup.h"
#include "engine/enginetestsupport.h"
#include "engine/foldercontents.h"
#include "engine/gameliststore.h"
#include "engine/interruptedwork.h"
#include "engine/restorereasons.h"
#include "engine/savefiles.h"
#include "engine/teststeps.h"
#include "engine/zip/zipreader.h"
#include "platform/rawfiles.h"
#include "ziptools.h"

namespace {
class RestoreTest : public TempEnvTest {
 protected:
  void SetUp() override {
    TempEnv::WriteFile(save + "/slot1.sav", "old slot");
    TempEnv::WriteFile(save + "/only-here.txt", "not in the archive");
    TempEnv::WriteFile(save + "/profiles/p.sav", "old profile");
    TempEnv::WriteFile(save + "/.hidden/keep", "old hidden");
    QDir().mkpath(save + "/emptydir");
    QFile::link("slot1.sav", save + "/link.sav");
    RGameList& game = pc.AddGame("Zelda", "zelda.exe", save);
    game.LastSave = lastSave;
    game.Backups = {At(2024, 1, 10, 9, 0), archiveTime};
  }
  void TearDown() override { SetFolderRenameForTesting({}); }

  QString ArchivePath() const { return cloud + u'/' + BackupFileName("zelda.exe", archiveTime); }
  void PutArchive(const QList<TestZipEntry>& entries) { TempEnv::WriteFile(ArchivePath(), MakeZip(entries)); }
  QList<TestZipEntry> GoodEntries() const {
    return {{"slot1.sav", "new slot"}, {"profiles/p.sav", "new profile"}, {"profiles/more/q.sav", "deeper"}};
  }

  // A failed restore: the error reaches the caller, the folder is exactly as it was, nothing is
  // left beside it, and neither LastSave nor the game list moved.
  QString ExpectUntouchedAfterFailure(const QString& what) {
    const auto before = SnapshotFolder(save);
    QString error;
    try {
      DoRestoreGame(pc.State, 0, 1);
      ADD_FAILURE() << "no error: " << what.toStdString();
    } catch (const EFileError& e) {
      error = e.Text();
    }
    EXPECT_EQ(SnapshotFolder(save), before) << what.toStdString();
    EXPECT_EQ(LeftoversBeside(save), QStringList{}) << what.toStdString();
    EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, lastSave);
    EXPECT_FALSE(QFileInfo::exists(pc.State.Config.DataFolder + "/SorvaneList.ini"));
    return error;
  }

  QString cloud = env.Path("cloud");
  QString save = env.Path("saves/Zelda");
  TDateTime lastSave = At(2024, 1, 12, 8, 15);
  TDateTime archiveTime = At(2024, 1, 16, 10, 0);
  Computer pc{env.Path("data"), cloud};
};
}  // namespace

TEST_F(RestoreTest, TheQuestionNamesTheGameTheArchiveAndTheLastSaveOrNever) {
  SetRegionalSettingsForTesting(QLocale(QLocale::Spanish, QLocale::Spain));
  const QString withDate = RestoreQuestionText("Zelda", archiveTime, lastSave);
  EXPECT_TRUE(
      withDate.startsWith("El juego \"Zelda\" dispone en la carpeta de la nube de una copia de seguridad más reciente (" +
                          DateTimeToStr(archiveTime) + ")"));
  EXPECT_TRUE(withDate.contains("ordenador (" + DateTimeToStr(lastSave) + ").\n¿Quieres restaurar"));
  EXPECT_TRUE(RestoreQuestionText("Zelda", archiveTime, 0.0).contains("ordenador (Nunca)."));
  EXPECT_FALSE(withDate.contains(u'%'));
  SetRegionalSettingsForTesting(std::nullopt);
}

TEST_F(RestoreTest, PlaceholdersAreFoundWhateverTheLetterCaseOfTheTranslation) {
  // A catalogue may write the placeholders in another case, and more than once.
  struct Shouting : QTranslator {
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override {
      return QByteArray(source).startsWith("El juego")
                 ? "%GAME% %Game% | %DATECF% %datecf% | %DateCFG% %DATECFG%"
                 : QString();
    }
  } translator;
  QCoreApplication::installTranslator(&translator);
  const QString text = RestoreQuestionText("Zelda", archiveTime, 0.0);
  QCoreApplication::removeTranslator(&translator);
  const QString date = DateTimeText(archiveTime);
  EXPECT_EQ(text, "Zelda Zelda | " + date + " " + date + " | Nunca Nunca");
}

TEST_F(RestoreTest, AnsweringNoChangesNothing) {
  PutArchive(GoodEntries());
  const auto before = SnapshotFolder(save);
  ScriptedPrompts prompts;
  RestoreGame(pc.State, prompts, 0, 1);
  ASSERT_EQ(prompts.asked.size(), 1);
  EXPECT_EQ(prompts.asked[0].caption, "Restaurar copia de seguridad");
  EXPECT_EQ(SnapshotFolder(save), before);
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, lastSave);
  EXPECT_FALSE(QFileInfo::exists(pc.State.Config.DataFolder + "/SorvaneList.ini"));
}

TEST_F(RestoreTest, YesReplacesTheWholeContentsAndRecordsTheArchiveTime) {
  PutArchive(GoodEntries());
  QFile::setPermissions(save, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ScriptedPrompts prompts;
  prompts.answer = [](const QString&, const QString&) { return true; };
  RestoreGame(pc.State, prompts, 0, 1);

  const auto after = SnapshotFolder(save);
  // What a backup covers is replaced; the hidden folder, which no backup holds, stays.
  EXPECT_EQ(after.keys(), QStringList({".hidden", ".hidden/keep", "profiles", "profiles/more",
                                       "profiles/more/q.sav", "profiles/p.sav", "slot1.sav"}));
  EXPECT_TRUE(after["slot1.sav"].endsWith("\nnew slot"));
  EXPECT_TRUE(after["profiles/more/q.sav"].endsWith("\ndeeper"));
  EXPECT_EQ(QFileInfo(save).permissions() & QFile::ReadOther, 0);  // the folder itself stayed
  EXPECT_EQ(LeftoversBeside(save), QStringList{});
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, archiveTime);
  AppState reloaded;
  reloaded.Config = pc.State.Config;
  LoadGameList(reloaded);
  EXPECT_DOUBLE_EQ(reloaded.GameList.value(0).LastSave, archiveTime);
}

TEST_F(RestoreTest, WhatNoBackupHoldsStaysWhereItIs) {
  // A restore replaces exactly what a backup covers: hidden folders (also deeper down), special
  // files and links that lead nowhere stay; covered files the archive lacks go.
  TempEnv::WriteFile(save + "/.steam_cloud/remote.vdf", "sync state");
  TempEnv::WriteFile(save + "/profiles/.cache/c.bin", "cache");
  ASSERT_EQ(RunTool("mkfifo", {save + "/pipe"}).exitCode, 0);
  ASSERT_TRUE(QFile::link("nowhere", save + "/gone.lnk"));
  const auto before = SnapshotFolder(save);
  PutArchive(GoodEntries());

  DoRestoreGame(pc.State, 0, 1);

  const auto after = SnapshotFolder(save);
  for (const QString& kept : {".steam_cloud", ".steam_cloud/remote.vdf", ".hidden", ".hidden/keep",
                              "profiles/.cache", "profiles/.cache/c.bin", "gone.lnk"})
    EXPECT_EQ(after.value(kept), before.value(kept)) << kept.toStdString();
  EXPECT_TRUE(QFileInfo(save + "/pipe").exists());
  for (const QString& gone : {"only-here.txt", "link.sav", "emptydir"})
    EXPECT_FALSE(after.contains(gone)) << gone.toStdString();
  EXPECT_TRUE(after["profiles/more/q.sav"].endsWith("\ndeeper"));
  EXPECT_EQ(LeftoversBeside(save), QStringList{});
}

TEST_F(RestoreTest, ALinkToAFolderIsBackedUpAndRestoredThroughAndStaysALink) {
  const QString shared = env.Path("elsewhere/Shared");
  TempEnv::WriteFile(shared + "/a.sav", "old a");
  TempEnv::WriteFile(shared + "/stale.sav", "not in the archive");
  ASSERT_TRUE(QFile::link(shared, save + "/shared"));
  ASSERT_TRUE(QFile::link(save, save + "/profiles/up"));  // a loop: neither followed nor removed

  QStringList listed;
  for (const ZipSource& s : ListSaveFiles(save)) listed.append(QString::fromUtf8(s.name));
  EXPECT_TRUE(listed.contains("shared/a.sav") && listed.contains("shared/stale.sav"))
      << listed.join(' ').toStdString();
  EXPECT_FALSE(listed.join(' ').contains("up/"));

  PutArchive(GoodEntries() + QList<TestZipEntry>{{"shared/a.sav", "new a"}, {"shared/b.sav", "new b"}});
  DoRestoreGame(pc.State, 0, 1);

  EXPECT_EQ(QFileInfo(save + "/shared").symLinkTarget(), shared);
  EXPECT_EQ(ReadTree(shared), (QMap<QString, QByteArray>{{"a.sav", "new a"}, {"b.sav", "new b"}}));
  EXPECT_TRUE(QFileInfo(save + "/profiles/up").isSymLink());
  EXPECT_EQ(TempEnv::ReadFile(save + "/profiles/p.sav"), "new profile");
  EXPECT_EQ(LeftoversBeside(save), QStringList{});
  EXPECT_EQ(LeftoversBeside(shared), QStringList{});
}

namespace {
// A save folder with two links to folders elsewhere, and an archive for all three.
class LinkedRestoreTest : public RestoreTest {
 protected:
  void SetUp() override {
    RestoreTest::SetUp();
    MakeLinkedFolders();
    ASSERT_TRUE(QFile::link(second, save + "/second"));
    ASSERT_TRUE(QFile::link(shared, save + "/shared"));
    PutArchive(GoodEntries() + QList<TestZipEntry>{{"second/b.sav", "new b"}, {"shared/a.sav", "new a"}});
  }
  void MakeLinkedFolders() {
    QDir(second).removeRecursively();
    QDir(shared).removeRecursively();
    TempEnv::WriteFile(second + "/b.sav", "old b");
    TempEnv::WriteFile(shared + "/a.sav", "old a");
    TempEnv::WriteFile(shared + "/.sync/state", "never backed up");
  }
  QList<QMap<QString, QByteArray>> Snapshot() const {
    QList<QMap<QString, QByteArray>> all;
    for (const QString& folder : folders) all.append(SnapshotFolder(folder));
    return all;
  }
  void ExpectNoWorkLeft(const std::string& what) const {
    for (const QString& folder : folders) EXPECT_EQ(LeftoversBeside(folder), QStringList{}) << what;
  }

  QString second = env.Path("other/Second"), shared = env.Path("elsewhere/Shared");
  QStringList folders = {save, second, shared};
};
}  // namespace

TEST_F(LinkedRestoreTest, AFailureAfterALinkedFolderSwitchedPutsBackEveryFolderOfTheRestore) {
  // The save folder and the folders its links lead to are one restore: when any step fails after
  // one of them has switched, every one of them must come back as it was, and no work is left.
  const auto before = Snapshot();
  const auto expectAsBefore = [&](const std::string& what) {
    try {
      DoRestoreGame(pc.State, 0, 1);
      return true;
    } catch (const EFileError& e) {
      EXPECT_TRUE(e.Text().contains("queda como estaba")) << what << ": " << e.what();
    }
    EXPECT_TRUE(Snapshot() == before) << what;
    ExpectNoWorkLeft(what);
    EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, lastSave);
    return false;
  };

  // Moved entry by entry: each move of each folder fails in turn (the linked folders go first).
  bool completed = false;
  for (int failAt = 0; failAt < 60 && !completed; ++failAt) {
    int calls = 0;
    SetFolderRenameForTesting(
        [&](const QString& from, const QString& to) { return calls++ != failAt && QDir().rename(from, to); });
    completed = expectAsBefore("rename " + std::to_string(failAt));
  }
  SetFolderRenameForTesting({});
  ASSERT_TRUE(completed);
  EXPECT_EQ(ReadTree(shared),
            (QMap<QString, QByteArray>{{"a.sav", "new a"}, {".sync/state", "never backed up"}}));

  // Swapped in one step: the second linked folder, or the save folder itself, refuses to change
  // after the first linked folder has switched.
  for (const QString& stuck : {shared, save}) {
    MakeLinkedFolders();
    const auto again = Snapshot();  // the save folder holds the restore made above
    if (QProcess::execute("chattr", {"+i", stuck}) != 0) GTEST_SKIP() << "no immutable attribute here";
    const auto undo = qScopeGuard([&] { QProcess::execute("chattr", {"-i", stuck}); });
    const std::string what = "immutable " + stuck.toStdString();
    EXPECT_THROW(DoRestoreGame(pc.State, 0, 1), EFileError) << what;
    EXPECT_TRUE(Snapshot() == again) << what;
    ExpectNoWorkLeft(what);
  }
}

TEST_F(LinkedRestoreTest, WhenPuttingBackFailsTooNothingIsRemovedAndTheNextStartPutsBackEveryFolder) {
  // From the failing move on, every move fails, those that would put things back too.
  const auto before = Snapshot();
  int lost = 0;
  bool completed = false;
  for (int failAt = 0; failAt < 60 && !completed; ++failAt) {
    const std::string what = "moves fail from " + std::to_string(failAt);
    int calls = 0;
    SetFolderRenameForTesting(
        [&](const QString& from, const QString& to) { return calls++ < failAt && QDir().rename(from, to); });
    try {
      DoRestoreGame(pc.State, 0, 1);
      completed = true;
      continue;
    } catch (const EFileError& e) {
      SetFolderRenameForTesting({});
      if (e.Text().contains("lo que falta está en")) {
        ++lost;
        EXPECT_FALSE(e.Text().contains("queda como estaba")) << what;
        EXPECT_FALSE(LeftoversBeside(save).isEmpty()) << what;  // the journals stay for the next start
        CleanUpSaveFolder(save, "Zelda");
      }
    }
    EXPECT_TRUE(Snapshot() == before) << what;
    ExpectNoWorkLeft(what);
  }
  SetFolderRenameForTesting({});
  EXPECT_TRUE(completed);
  EXPECT_GT(lost, 3);
}

TEST_F(RestoreTest, ALinkToAFolderNoSaveFolderMayBeIsNeitherBackedUpNorRestoredThrough) {
  // A Wine prefix links its "Documents" to the home's: a restore through it would empty the
  // player's documents. Only links to where a save folder could be are followed.
  pc.AddGame("Mario", "mario.exe", env.Path("saves/Mario"));
  const struct {
    const char* link;
    QString target;
    bool followed;
  } cases[] = {{"docs", env.Home() + "/Documents", false},
               {"home", env.Home(), false},
               {"cloud", cloud, false},
               {"mario", env.Path("saves/Mario"), false},
               {"shared", env.Path("elsewhere/Shared"), true}};
  for (const auto& c : cases) {
    TempEnv::WriteFile(c.target + "/mine.txt", "mine");
    ASSERT_TRUE(QFile::link(c.target, save + '/' + c.link));
  }
  QStringList notes;
  pc.State.JobEnded = [&](const RJobEnd& end) { notes << end.Note; };

  BackupGame(pc.State, 0);
  BackupGame(pc.State, 0);
  ASSERT_EQ(notes.size(), 2);
  EXPECT_TRUE(notes[1].isEmpty()) << "told once in a run: " << notes[1].toStdString();
  QString packed;
  for (const QFileInfo& archive : QDir(cloud).entryInfoList({"SVA-zelda.exe*"}, QDir::Files))
    for (const ZipEntry& e : ListArchive(archive.filePath())) packed += e.name + ' ';
  for (const auto& c : cases) {
    const QString prefix = QString::fromUtf8(c.link) + '/';
    EXPECT_EQ(packed.contains(prefix + "mine.txt"), c.followed) << c.link << ": " << packed.toStdString();
    EXPECT_EQ(notes[0].contains('"' + QString::fromUtf8(c.link) + '"'), !c.followed) << notes[0].toStdString();
  }

  QList<TestZipEntry> entries = GoodEntries();
  for (const auto& c : cases) entries.append({QString::fromUtf8(c.link) + "/mine.txt", "from the archive"});
  PutArchive(entries);
  QString warning;
  try {
    DoRestoreGame(pc.State, 0, 1);
  } catch (const EFileError& e) {
    warning = e.Text();
  }
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot1.sav"), "new slot") << "the restore was made";
  for (const auto& c : cases) {
    EXPECT_TRUE(QFileInfo(save + '/' + c.link).isSymLink()) << c.link;
    EXPECT_EQ(TempEnv::ReadFile(c.target + "/mine.txt"), c.followed ? "from the archive" : "mine") << c.link;
    EXPECT_EQ(warning.contains(save + '/' + c.link), !c.followed) << warning.toStdString();
    EXPECT_EQ(LeftoversBeside(c.target), QStringList{}) << c.link;
  }
}

TEST_F(RestoreTest, ALinkToAFolderThatHoldsTheSaveFolderIsRefusedAndNothingChanges) {
  // Switching the folder around the save folder would carry the save folder, mid-restore, with it.
  ASSERT_TRUE(QFile::link(env.Path("saves"), save + "/up"));
  PutArchive(GoodEntries() + QList<TestZipEntry>{{"up/other.sav", "x"}});
  const auto around = SnapshotFolder(env.Path("saves"));
  EXPECT_TRUE(ExpectUntouchedAfterFailure("a link around the save folder").contains("contiene"));
  EXPECT_TRUE(SnapshotFolder(env.Path("saves")) == around);
}

TEST_F(RestoreTest, AMissingSaveFolderIsCreated) {
  PutArchive(GoodEntries());
  pc.State.GameList[0].SaveFolder = env.Path("new/parents/Zelda");
  DoRestoreGame(pc.State, 0, 1);
  EXPECT_EQ(TempEnv::ReadFile(env.Path("new/parents/Zelda/profiles/more/q.sav")), "deeper");
  EXPECT_EQ(LeftoversBeside(env.Path("new/parents/Zelda")), QStringList{});
}

TEST_F(RestoreTest, ASaveFolderReachedThroughALinkKeepsTheLink) {
  // Proton and Wine prefixes often reach saves through a link; the link must stay a link.
  PutArchive(GoodEntries());
  const QString link = env.Path("linked/Zelda");
  QDir().mkpath(env.Path("linked"));
  ASSERT_TRUE(QFile::link(save, link));
  pc.State.GameList[0].SaveFolder = link;
  DoRestoreGame(pc.State, 0, 1);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot1.sav"), "new slot");
  EXPECT_FALSE(QFileInfo::exists(save + "/only-here.txt"));
  EXPECT_EQ(LeftoversBeside(link), QStringList{});
  EXPECT_EQ(LeftoversBeside(save), QStringList{});
}

// An entry a restore cannot put into the save folder as it is named would be lost without a word:
// the archive is refused, the message names the entries, and nothing is written anywhere.
TEST_F(RestoreTest, AnArchiveWithEntriesThatWouldBeDroppedIsRefusedWithTheirNames) {
  const QString absolute = "/sorvane-test-" + FakeGame::UniqueExeName("abs");
  const struct Case {
    const char* what;
    QList<TestZipEntry> bad;
    const char* shown;  // how the message names the entry
  } cases[] = {
      {"climbs out", {{"../escaped.txt", "x"}}, "\"../escaped.txt\""},
      {"climbs out below", {{"profiles/../../escaped2.txt", "x"}}, "\"profiles/../../escaped2.txt\""},
      {"absolute", {{absolute, "x"}}, "sorvane-test-"},
      {"a drive, made on Windows", {{"C:/drive.txt", "x", 0, 0, false, {}, 0x0014}}, "\"C:/drive.txt\""},
      {"climbs out with \\, made on Windows",
       {{"..\\win-escaped.txt", "x", 0, 0, false, {}, 0x0B14}},
       "win-escaped.txt"},
      {"a link", {{"link.sav", "slot1.sav", 0, 0, false, {}, 0x031E, true, 0120777}}, "\"link.sav\""},
      {"a file named .", {{".", "x"}}, "\".\""},
      {"an empty name", {{"", "x"}}, "\"\""},
      {"a NUL byte", {{"", "x", 0, 0, false, QByteArray("a\0b", 3)}}, "\"a?b\""},
      {"two files of one name", {{"good.sav", "first"}}, "\"good.sav\""},
      {"a file where a folder must go", {{"profiles", "x"}}, "\"profiles\""},
      {"a name longer than a file system takes", {{"deep/" + QString(300, u'n') + ".sav", "x"}}, "\"deep/nnnn"},
      {"a path longer than a file system takes", {{(QString(200, u'p') + '/').repeated(20) + "f.sav", "x"}}, "\"pppp"},
      {"deeper than any save", {{QString("d/").repeated(257) + "f.sav", "x"}}, "\"d/d/d/"},
      {"thirty thousand folders deep", {{QString("d/").repeated(30000) + "f.sav", "x"}}, "\"d/d/d/"},
  };
  for (const Case& c : cases) {
    QList<TestZipEntry> entries = c.bad;
    entries.append(TestZipEntry{"good.sav", "good"});
    entries.append(TestZipEntry{"profiles/p.sav", "new profile"});
    PutArchive(entries);
    const QString error = ExpectUntouchedAfterFailure(c.what);
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.shown)) && error.contains("(1 en total)"))
        << c.what << ": " << error.toStdString();
    EXPECT_TRUE(error.contains("\"Zelda\"") && error.contains(BackupFileName("zelda.exe", archiveTime)))
        << error.toStdString();
    EXPECT_TRUE(error.contains("queda como estaba")) << error.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(env.Path("saves/escaped.txt")));
  EXPECT_FALSE(QFileInfo::exists(env.Path("escaped2.txt")));
  EXPECT_FALSE(QFileInfo::exists(absolute));

  // Many: ten names and how many in all.
  QList<TestZipEntry> many;
  for (int i = 0; i < 13; ++i) many.append(TestZipEntry{QString("../x%1").arg(i), "x"});
  PutArchive(many);
  const QString error = ExpectUntouchedAfterFailure("thirteen");
  EXPECT_TRUE(error.contains("\"../x9\"") && !error.contains("\"../x10\"")) << error.toStdString();
  EXPECT_TRUE(error.contains(" y 3 más") && error.contains("(13 en total)")) << error.toStdString();

  // The sweep's question is not even asked for such an archive.
  ScriptedPrompts prompts;
  prompts.answer = [](const QString&, const QString&) { return true; };
  EXPECT_THROW(RestoreGame(pc.State, prompts, 0, 1), EFileError);
  EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(RestoreTest, NamesThatStayInsideTheFolderAreRestoredWhereTheyPoint) {
  PutArchive({{"sub/../inside.txt", "in"}, {"./a//b/./c.sav", "c"}, {"profiles/x/../p.sav", "p"}});
  DoRestoreGame(pc.State, 0, 1);
  EXPECT_EQ(ReadTree(save), (QMap<QString, QByteArray>{{".hidden/keep", "old hidden"},
                                                       {"inside.txt", "in"},
                                                       {"a/b/c.sav", "c"},
                                                       {"profiles/p.sav", "p"}}));
}

// Every failure says which game, which archive and which file of the save folder, never the
// restore's own work folder, with a reason a player understands, and that nothing changed.
TEST_F(RestoreTest, AFailedRestoreNamesTheFileOfTheSaveFolderAndAPlainReason) {
  // The system's terse texts for the usual causes. Names that differ only in letter case cannot
  // be made to clash on this file system, so the mapping is checked on the texts themselves.
  const QByteArray work = QFile::encodeName(env.Path("saves/.sorvane-restore-AbC123"));
  const struct {
    int error;
    const char* reason;
  } reasons[] = {
      {EEXIST,
       "dos nombres de la copia solo se diferencian en mayúsculas y minúsculas, y este sistema de "
       "archivos no los distingue"},
      {ENOSPC, "no queda espacio en el disco"},
      {EACCES, "no hay permiso para escribir ahí"},
      {ENOSYS, "el sistema de archivos no admite esta operación"},
      {ENOENT, "el sistema de archivos no admite ese nombre"},
  };
  for (const auto& r : reasons) {
    const QString system = QString::fromLocal8Bit(platform::ErrorText(r.error).c_str());
    EXPECT_EQ(ReadableRestoreError("No se puede escribir \"" + QFile::decodeName(work) +
                                       "/new/sub/save.dat\": " + system + ".",
                                   work, QFile::encodeName(save)),
              "No se puede escribir \"" + save + "/sub/save.dat\": " + QString::fromUtf8(r.reason) + ".");
  }

  // A real one: an entry whose data is damaged, found half way through writing.
  PutArchive({{"slot1.sav", "new"}, {"deep/broken.sav", "x", 0, 0, true}});
  const QString error = ExpectUntouchedAfterFailure("a damaged entry");
  for (const QString& piece : {QString("\"Zelda\""), BackupFileName("zelda.exe", archiveTime), QString("deep/broken.sav"),
                               "La carpeta \"" + save + "\" queda como estaba."})
    EXPECT_TRUE(error.contains(piece)) << piece.toStdString() << " in " << error.toStdString();
  EXPECT_FALSE(error.contains(".sorvane-restore")) << error.toStdString();
}

// The question waits while the timers run: a "yes" given to the state it showed must not be acted
// on once a backup made meanwhile holds newer saves.
TEST_F(RestoreTest, AYesGivenAfterABackupMadeWhileTheQuestionWaitedRestoresNothing) {
  PutArchive(GoodEntries());
  const TDateTime backupTime = At(2024, 1, 20, 9, 0);
  SetClockForTesting([&] { return backupTime; });
  const auto clock = qScopeGuard([] { SetClockForTesting({}); });
  ScriptedPrompts prompts;
  prompts.answer = [&](const QString&, const QString&) {
    TempEnv::WriteFile(save + "/slot1.sav", "played meanwhile");
    BackupGame(pc.State, 0);
    return true;
  };
  RestoreGame(pc.State, prompts, 0, 1);
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot1.sav"), "played meanwhile");
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, backupTime);
}

TEST_F(RestoreTest, ABadArchiveLeavesTheSaveFolderExactlyAsItWas) {
  const QByteArray good = MakeZip(GoodEntries());
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"missing archive", [] {}},
      {"truncated archive", [&] { TempEnv::WriteFile(ArchivePath(), good.left(good.size() - 30)); }},
      {"cut in the middle of the data", [&] { TempEnv::WriteFile(ArchivePath(), good.left(60)); }},
      {"not a zip at all", [&] { TempEnv::WriteFile(ArchivePath(), "PK\x03\x04 garbage"); }},
      {"CRC mismatch",
       [&] {
         PutArchive({{"slot1.sav", "new slot"}, {"profiles/p.sav", "tampered", 0, 0, true}});
       }},
      {"encrypted entry",
       [&] {
         PutArchive({{"slot1.sav", "new slot"}, {"secret.sav", "xxxxxxxxxxxxxx", 1}});
       }},
      {"unknown method",
       [&] {
         PutArchive({{"slot1.sav", "new slot"}, {"p.sav", "data", 0, 14}});
       }},
  };
  for (const Case& c : cases) {
    QFile::remove(ArchivePath());
    c.make();
    ExpectUntouchedAfterFailure(c.what);
  }
}

TEST_F(RestoreTest, AFileWhereTheSaveFolderMustGoIsLeftAlone) {
  PutArchive(GoodEntries());
  const QString file = env.Path("saves/NotAFolder");
  TempEnv::WriteFile(file, "precious");
  pc.State.GameList[0].SaveFolder = file;
  EXPECT_THROW(DoRestoreGame(pc.State, 0, 1), EFileError);
  EXPECT_EQ(TempEnv::ReadFile(file), "precious");
  pc.State.GameList[0].SaveFolder = file + "/Below";  // a file where a parent folder must go
  EXPECT_THROW(DoRestoreGame(pc.State, 0, 1), EFileError);
  EXPECT_EQ(TempEnv::ReadFile(file), "precious");
  EXPECT_EQ(LeftoversBeside(file), QStringList{});
}

TEST_F(RestoreTest, AFailingMoveAtAnyPointPutsEverythingBack) {
  // Every rename of the swap is made to fail in turn: moving the old entries aside, moving the new
  // ones in. Each time the folder must come out exactly as it was; past the last rename the
  // restore goes through.
  PutArchive(GoodEntries());
  bool completed = false;
  for (int failAt = 0; failAt < 40 && !completed; ++failAt) {
    int calls = 0;
    SetFolderRenameForTesting(
        [&](const QString& from, const QString& to) { return calls++ != failAt && QDir().rename(from, to); });
    const auto before = SnapshotFolder(save);
    try {
      DoRestoreGame(pc.State, 0, 1);
      completed = true;
    } catch (const EFileError&) {
      EXPECT_EQ(SnapshotFolder(save), before) << "rename " << failAt;
      EXPECT_EQ(LeftoversBeside(save), QStringList{}) << "rename " << failAt;
      EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, lastSave);
    }
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(SnapshotFolder(save)["slot1.sav"].endsWith("\nnew slot"));
}

TEST_F(RestoreTest, AFullDiskLeavesTheSaveFolderExactlyAsItWas) {
  // A small RAM disk holds the save folder; the archive unpacks to more than it can take.
  const QString disk = env.Path("smalldisk");
  QDir().mkpath(disk);
  QProcess mount;
  mount.start("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", disk});
  if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {disk}); });

  save = disk + "/Zelda";
  TempEnv::WriteFile(save + "/slot1.sav", QByteArray(100 * 1024, 'o'));
  TempEnv::WriteFile(save + "/profiles/p.sav", "old profile");
  pc.State.GameList[0].SaveFolder = save;
  PutArchive({{"slot1.sav", QByteArray(120 * 1024, 'n')}, {"big.sav", QByteArray(120 * 1024, 'b')}});
  // The reason itself, in the player's words, not "Unknown error".
  const QString error = ExpectUntouchedAfterFailure("full disk");
  EXPECT_TRUE(error.contains("no queda espacio en el disco")) << error.toStdString();
}

TEST_F(RestoreTest, AnOldCopyThatCannotBeRemovedIsReportedAfterTheRestoreAndGoesAtTheNextStart) {
  // The swap is made; the old contents, now in the work folder, refuse to go (immutable file).
  PutArchive(GoodEntries());
  QString stuck;
  bool immutable = false;
  SetStepHookForTesting([&](const char* step) {
    if (QByteArray(step) != "exchanged") return;
    const QString parent = QFileInfo(save).absolutePath();
    for (const QString& work : QDir(parent).entryList({".sorvane-restore-*"}, QDir::Dirs | QDir::Hidden))
      stuck = parent + "/" + work + "/new/slot1.sav";
    immutable = QProcess::execute("chattr", {"+i", stuck}) == 0;
  });
  const auto undo = qScopeGuard([&] {
    SetStepHookForTesting({});
    QProcess::execute("chattr", {"-i", stuck});
  });
  try {
    DoRestoreGame(pc.State, 0, 1);
    if (!immutable) GTEST_SKIP() << "no immutable attribute here";
    ADD_FAILURE() << "no warning";
  } catch (const EFileError& e) {
    EXPECT_TRUE(e.Text().contains("no se pudo borrar la copia anterior")) << e.what();
  }
  // The restore itself is made and recorded.
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot1.sav"), "new slot");
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, archiveTime);
  ASSERT_EQ(LeftoversBeside(save).size(), 1);
  QProcess::execute("chattr", {"-i", stuck});
  EXPECT_EQ(CleanUpSaveFolder(save, "Zelda"), QStringList{});
  EXPECT_EQ(LeftoversBeside(save), QStringList{});
}

TEST_F(RestoreTest, AnUnwritableSaveFolderIsLeftExactlyAsItWas) {
  // Root ignores permission bits; an immutable folder refuses every change, also to root.
  PutArchive(GoodEntries());
  if (QProcess::execute("chattr", {"+i", save}) != 0) GTEST_SKIP() << "no immutable attribute here";
  const auto undo = qScopeGuard([&] { QProcess::execute("chattr", {"-i", save}); });
  ExpectUntouchedAfterFailure("immutable folder");
}

TEST_F(RestoreTest, AQuestionForAnEmptyArchiveOverSavedFilesSaysSo) {
  const struct {
    const char* name;
    bool archiveEmpty, folderEmpty, warned;
  } cases[] = {
      {"empty archive over saves", true, false, true},
      {"empty archive over an empty folder", true, true, false},
      {"archive with files over saves", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutArchive(c.archiveEmpty ? QList<TestZipEntry>{} : GoodEntries());
    if (c.folderEmpty) {
      QDir(save).removeRecursively();
      QDir().mkpath(save);
    }
    ScriptedPrompts prompts;
    RestoreGame(pc.State, prompts, 0, 1);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text.endsWith("\n" + rsRestoreEmptyArchive()), c.warned);
    EXPECT_TRUE(prompts.asked[0].text.startsWith(RestoreQuestionText("Zelda", archiveTime, lastSave)));
  }
}

TEST_F(RestoreTest, RestoringAnOlderArchiveNeverMovesLastSaveBack) {
  // The next backup must still be stamped after every state this computer has held.
  TempEnv::WriteFile(cloud + u'/' + BackupFileName("zelda.exe", At(2024, 1, 10, 9, 0)),
                     MakeZip({{"slot1.sav", "older"}}));
  DoRestoreGame(pc.State, 0, 0);
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot1.sav"), "older");
  EXPECT_DOUBLE_EQ(pc.State.GameList[0].LastSave, lastSave);
}
