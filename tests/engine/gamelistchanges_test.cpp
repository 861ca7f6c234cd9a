/*
 * Checks the way from the game list to editable text rows and back, and the two changes made
 * directly on the state: appending a game and deleting a backup. A row carries its game's position
 * as text in Index, and the rebuild uses it to fetch what the row must not decide, such as a newer
 * save time. Each test starts from the same three games, held in memory only until something saves
 * them.
 */
#include "engine/gamelistchanges.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/archivename.h"
#include "common/datetimetext.h"
#include "engine/gameliststore.h"
#include "enginetestsupport.h"

namespace {
class GameListChanges : public TempEnvTest {
 protected:
  void SetUp() override {
    // Rows hold display text, so the locale is fixed before any are made; "Nunca" and "Sí" below
    // depend on it.
    SetRegionalSettingsForTesting(QLocale("es_ES"));
    pc.AddGame("Uno", "uno.exe", "/saves/uno").LastSave = At(2024, 1, 10, 9, 30);
    pc.AddGame("Dos", "dos.exe", "/saves/dos").LastSave = At(2024, 2, 11, 10, 0);
    // Left without a LastSave, to be the game that was never backed up.
    pc.AddGame("Tres", "tres.exe", "/saves/tres");
  }
  void TearDown() override { SetRegionalSettingsForTesting(std::nullopt); }
  // Built after the base class, whose env it needs, and before SetUp adds the games.
  Computer pc{env.Path("data"), env.Path("cloud")};
};
}  // namespace

TEST_F(GameListChanges, RowsRemovedAndEditedRebuildTheListInTheirOrder) {
  QList<RGameRow> rows = GameRows(pc.State.GameList);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[2].LastSave, "Nunca");
  EXPECT_EQ(rows[1].Enabled, "Sí");
  EXPECT_EQ(rows[1].Index, "1");
  EXPECT_EQ(rows[1].Edited, "N");

  rows.removeAt(1);
  // After the removal this is the row of Tres. Its Index still names game 2, so its save time must
  // come back as 0.0 and not as that of Dos.
  rows[1].Name = "Tres (renamed)";
  rows[1].Enabled = "No";
  // Filled in so that the empty Backups checked below show that the rebuild does not carry them
  // over.
  pc.State.GameList[2].Backups = {At(2024, 3, 1, 8, 0)};
  const TGameList rebuilt = RebuildGameList(rows, pc.State.GameList);
  ASSERT_EQ(rebuilt.size(), 2);
  EXPECT_EQ(rebuilt[0].Name, "Uno");
  EXPECT_EQ(rebuilt[0].LastSave, At(2024, 1, 10, 9, 30));
  EXPECT_EQ(rebuilt[1].Name, "Tres (renamed)");
  EXPECT_EQ(rebuilt[1].Process, "tres.exe");
  EXPECT_FALSE(rebuilt[1].Enabled);
  EXPECT_EQ(rebuilt[1].LastSave, 0.0);
  EXPECT_TRUE(rebuilt[1].Backups.isEmpty());  // until the next sweep
}

TEST_F(GameListChanges, ABackupMadeWhileTheRowsWereOpenSurvivesTheRebuild) {
  const QList<RGameRow> rows = GameRows(pc.State.GameList);
  pc.State.GameList[0].LastSave = At(2024, 5, 5, 22, 15);  // the engine backs up meanwhile
  EXPECT_EQ(RebuildGameList(rows, pc.State.GameList)[0].LastSave, At(2024, 5, 5, 22, 15));
}

TEST_F(GameListChanges, ARunningGameKeepsItsMarkOnlyUnderTheSameProcessAndEnabled) {
  QList<RGameRow> rows = GameRows(pc.State.GameList);
  // All three start as running; row 0 stays unedited, which shows that the edits to the other two
  // are what clear the mark.
  pc.State.GameList[0].Running = pc.State.GameList[1].Running = pc.State.GameList[2].Running = true;
  rows[1].Process = "dos-x64.exe";
  rows[2].Enabled = "No";  // a disabled game is never backed up
  const TGameList rebuilt = RebuildGameList(rows, pc.State.GameList);
  EXPECT_TRUE(rebuilt[0].Running);
  EXPECT_FALSE(rebuilt[1].Running);
  EXPECT_FALSE(rebuilt[2].Running);
}

TEST_F(GameListChanges, ARowWithoutAGameTakesTheTimeItShows) {
  QList<RGameRow> rows = GameRows(pc.State.GameList);
  // With three games, 7 is past the end and "x" is no number, so neither row finds its game. The
  // save time then comes from the row's text, and text that is no date gives 0.0, the same as
  // never.
  rows[0].Index = "7";
  rows[1].Index = "x";
  rows[1].LastSave = "not a date";
  const TGameList rebuilt = RebuildGameList(rows, pc.State.GameList);
  EXPECT_EQ(rebuilt[0].LastSave, At(2024, 1, 10, 9, 30));
  EXPECT_EQ(rebuilt[1].LastSave, 0.0);
}

TEST_F(GameListChanges, AnAppendedGameIsSavedNeverBackedUpAndEnabled) {
  AppendGame(pc.State, "Cuatro", "Cuatro.EXE", "~/saves/4/");
  // Only the configuration is shared, so every game found here was read from the file. Four are
  // expected because the append also writes the three from SetUp.
  AppState reloaded;
  reloaded.Config = pc.State.Config;
  LoadGameList(reloaded);
  ASSERT_EQ(reloaded.GameList.size(), 4);
  const RGameList& g = reloaded.GameList[3];
  EXPECT_EQ(std::make_tuple(g.Name, g.Process, g.SaveFolder, g.LastSave, g.Enabled),
            std::make_tuple(QString("Cuatro"), QString("Cuatro.EXE"), QString("~/saves/4/"), 0.0, true));
}

TEST_F(GameListChanges, DeletingABackupRemovesThatArchiveAndItsEntryOnly) {
  const TDateTime a = At(2024, 1, 1, 10, 0), b = At(2024, 1, 2, 10, 0);
  pc.State.GameList[1].Backups = {a, b};
  const QString cloud = pc.State.Config.CloudFolder;
  // Near misses around the archive to delete: the same game a day later, another game at the same
  // minute, and a name that differs only in letter case.
  for (const QString& name : {BackupFileName("dos.exe", a), BackupFileName("dos.exe", b),
                              BackupFileName("uno.exe", a), BackupFileName("Dos.exe", a)})
    TempEnv::WriteFile(cloud + u'/' + name, "zip");

  EXPECT_TRUE(DeleteBackup(pc.State, 1, "dos.exe", a));
  EXPECT_EQ(QDir(cloud).entryList(QDir::Files, QDir::Name),
            QStringList(
                {BackupFileName("Dos.exe", a), BackupFileName("dos.exe", b), BackupFileName("uno.exe", a)}));
  EXPECT_EQ(pc.State.GameList[1].Backups, QList<TDateTime>({b}));

  // Gone already (another computer deleted it): it leaves the list too.
  QFile::remove(cloud + u'/' + BackupFileName("dos.exe", b));
  EXPECT_TRUE(DeleteBackup(pc.State, 1, "dos.exe", b));
  EXPECT_TRUE(pc.State.GameList[1].Backups.isEmpty());
}

TEST_F(GameListChanges, AnArchiveThatCannotBeDeletedStaysListed) {
  const TDateTime a = At(2024, 1, 1, 10, 0);
  pc.State.GameList[1].Backups = {a};
  // A folder under the archive's name cannot be removed as a file, whoever runs the test.
  QDir().mkpath(pc.State.Config.CloudFolder + u'/' + BackupFileName("dos.exe", a));
  EXPECT_FALSE(DeleteBackup(pc.State, 1, "dos.exe", a));
  EXPECT_EQ(pc.State.GameList[1].Backups, QList<TDateTime>({a}));
}
