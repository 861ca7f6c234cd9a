/*
 * Saves lists of games to an ini file in a temporary data folder, loads them back and checks both
 * the exact text and the values. The fixture pins the regional settings to es_ES and holds the
 * state being saved; tests read back through a second, fresh state, so a value can only have come
 * from the file. Several tests write damaged or foreign content by hand instead, to show what a
 * load falls back to. The failure tests build one obstacle after another on the same path, so each
 * obstacle has to be cleared before the next step.
 */
#include "engine/gameliststore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "common/datetimetext.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "support/tempenv.h"

namespace {
// Seconds and milliseconds stay zero, so a time loses nothing when it is written as text that ends
// at the seconds.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0) { return EncodeDateTime({y, mo, d, h, mi, 0, 0}); }

RGameList Game(const QString& name, TDateTime lastSave, bool enabled = true) {
  RGameList g;
  g.Name = name;
  g.Process = name.toLower() + ".exe";
  g.SaveFolder = "/home/ana/saves/" + name;
  g.LastSave = lastSave;
  g.Enabled = enabled;
  return g;
}

// Gathers the fields compared after a reload into one tuple, so a single EXPECT_EQ covers them.
// Id, Running and Backups are left out: a field added to the file needs adding here to be covered
// by the round trip.
auto Stored(const RGameList& g) {
  return std::make_tuple(g.Name, g.Process, g.SaveFolder, g.LastSave, g.Enabled);
}

// How many entry sections ("[g<n>]" lines) a fixture holds, counted from its text.
qsizetype EntrySections(const QByteArray& content) {
  // Anchored at both ends, so [g0] and [g12] count but [Main] or a line such as Name=[g0] does
  // not.
  const QRegularExpression entry(QStringLiteral("^\\[g\\d+\\]$"));
  qsizetype n = 0;
  for (const QByteArray& line : content.split('\n')) n += entry.match(QString::fromUtf8(line)).hasMatch();
  return n;
}
}  // namespace

class GameListStore : public TempEnvTest {
 protected:
  void SetUp() override {
    SetRegionalSettingsForTesting(QLocale("es_ES"));
    // Only the path is set here. The folder itself is not created, which the first test relies on.
    state.Config.DataFolder = env.ConfigHome() + "/Sorvane";
  }
  // The override outlives the fixture object, so it is lifted here before other tests in the same
  // process run.
  void TearDown() override { SetRegionalSettingsForTesting(std::nullopt); }
  QString File() const { return state.Config.DataFolder + "/SorvaneList.ini"; }
  TGameList Reloaded() {
    AppState s;
    s.Config.DataFolder = state.Config.DataFolder;
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not compile
    // in a function that returns a list.
    EXPECT_TRUE(LoadGameList(s));
    return s.GameList;
  }
  AppState state;
};

TEST_F(GameListStore, NoFileGivesAnEmptyListAndTheFirstSaveCreatesFolderAndFile) {
  // An entry already in memory shows that a load replaces the list even when there is no file to
  // read.
  state.GameList.append(Game("Stale", 1.0));
  EXPECT_TRUE(LoadGameList(state));
  EXPECT_TRUE(state.GameList.isEmpty());
  EXPECT_FALSE(QDir(state.Config.DataFolder).exists());  // a load creates nothing
  EXPECT_TRUE(SaveGameList(state));
  EXPECT_EQ(TempEnv::ReadFile(File()), "[Main]\nGameCount=0\nRegional=es_ES\n");
}

TEST_F(GameListStore, TheFileHasOneSectionPerGameInRegionalText) {
  state.GameList = {Game("Doom", At(2024, 1, 15, 10, 59)), Game("Quake", 0.0, false)};
  // Game() sets no Id, so fixed ones are given here to let the whole file be compared byte for
  // byte.
  state.GameList[0].Id = "d00m";
  state.GameList[1].Id = "qu4k3";
  ASSERT_TRUE(SaveGameList(state));
  EXPECT_EQ(
      TempEnv::ReadFile(File()),
      "[Main]\nGameCount=2\nRegional=es_ES\n\n"
      "[g0]\nId=d00m\nName=Doom\nProcess=doom.exe\nSaveFolder=/home/ana/saves/Doom\nLastSave=15/1/2024 10:59:00\n"
      "Enabled=1\n\n"
      "[g1]\nId=qu4k3\nName=Quake\nProcess=quake.exe\nSaveFolder=/home/ana/saves/Quake\nLastSave=30/12/1899\n"
      "Enabled=0\n");
}

TEST_F(GameListStore, ARoundTripKeepsEveryStoredFieldAndResetsTheMemoryOnes) {
  // The name holds a non-ASCII letter, quotes and an equals sign, so its line has two of them and
  // must be split at the first. Midnight on 29 February covers a leap day with no time of day.
  state.GameList = {Game("Doom", At(2024, 1, 15, 10, 59)), Game("Ñu & \"Co\" = 1", 0.0, false),
                    Game("Midnight", At(2024, 2, 29))};
  state.GameList[0].Running = true;
  state.GameList[0].Backups = {At(2024, 1, 16, 8, 0)};
  ASSERT_TRUE(SaveGameList(state));
  const TGameList loaded = Reloaded();
  ASSERT_EQ(loaded.size(), state.GameList.size());
  for (qsizetype i = 0; i < loaded.size(); ++i) {
    EXPECT_EQ(Stored(loaded[i]), Stored(state.GameList[i])) << i;
    EXPECT_FALSE(loaded[i].Running);
    EXPECT_TRUE(loaded[i].Backups.isEmpty());
  }
}

TEST_F(GameListStore, TimesReadBackUnderOtherRegionalSettingsThanTheyWereWrittenIn) {
  // The tray program in a Spanish session and the command line from a job under "C" share the file.
  const struct {
    const char* written;
    const char* read;
  } cases[] = {{"es_ES", "C"}, {"C", "es_ES"}, {"en_US", "ca_ES"}, {"ca_ES", "en_US"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.written) + " -> " + c.read);
    SetRegionalSettingsForTesting(QLocale(c.written));
    // The two dates fail differently if day and month are swapped: 15 January has no month 15 to
    // turn into, while 3 November would quietly become 11 March. 22:59 also catches a lost PM.
    state.GameList = {Game("Doom", At(2024, 1, 15, 22, 59)), Game("Quake", At(2024, 11, 3, 8, 5))};
    ASSERT_TRUE(SaveGameList(state));
    // Switched between the save and the load, so the times come back right only if the Regional
    // value in the file decides how they are read.
    SetRegionalSettingsForTesting(QLocale(c.read));
    const TGameList loaded = Reloaded();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0].LastSave, At(2024, 1, 15, 22, 59));
    EXPECT_EQ(loaded[1].LastSave, At(2024, 11, 3, 8, 5));
  }
  // A file of an older version says nothing of its settings: it is read in this program's.
  TempEnv::WriteFile(File(), "[Main]\nGameCount=1\n[g0]\nName=Doom\nProcess=doom.exe\nLastSave=15/1/2024 10:59:00\n");
  SetRegionalSettingsForTesting(QLocale("es_ES"));
  ASSERT_EQ(Reloaded().size(), 1);
  EXPECT_EQ(Reloaded()[0].LastSave, At(2024, 1, 15, 10, 59));
}

TEST_F(GameListStore, RemovingAGameLowersTheCountAndRemovesTheSectionsBeyondIt) {
  state.GameList = {Game("A", 1.0), Game("B", 2.0), Game("C", 3.0)};
  ASSERT_TRUE(SaveGameList(state));
  // Taking out the middle game moves C from g2 to g1. A stale [g2] would leave Name=C in the file
  // twice, which the count below would show.
  state.GameList.removeAt(1);
  ASSERT_TRUE(SaveGameList(state));
  const TGameList loaded = Reloaded();
  ASSERT_EQ(loaded.size(), 2);
  EXPECT_EQ(loaded[0].Name, "A");
  EXPECT_EQ(loaded[1].Name, "C");
  const QByteArray file = TempEnv::ReadFile(File());
  EXPECT_TRUE(file.contains("GameCount=2\n"));
  EXPECT_FALSE(file.contains("[g2]")) << file.toStdString();
  EXPECT_EQ(file.count("Name=C\n"), 1) << file.toStdString();
}

TEST_F(GameListStore, ADamagedFileLoadsWhatCanBeReadAndDefaultsTheRest) {
  struct Case {
    QByteArray content;
    // A negative count means that the expected number is taken from the fixture's own text: two
    // for the entry that claims 2000000000 games.
    qsizetype count;
  };
  QByteArray junk;
  // 131 is odd, so 256 steps in a row give 256 different bytes. The 2048 steps thus hold every
  // byte value eight times, line breaks and zero bytes included.
  for (int i = 0; i < 2048; ++i) junk += char((i * 131) % 256);
  const Case cases[] = {
      {"[Main]\nGameCount=-3\n[g0]\nName=A\n", 0},
      {"[Main]\nGameCount=abc\n[g0]\nName=A\n", 0},
      {"[Main]\nGameCount=2000000000\n[g0]\nName=A\n[g1]\nName=B\n", -1},  // bounded by the entries
      {"[g0]\nName=A\n", 0},
      {junk, 0},
      {junk + "\n[Main]\nGameCount=1\n[g0]\nName=A\n", 1},
  };
  for (const Case& c : cases) {
    TempEnv::WriteFile(File(), c.content);
    const qsizetype expected = c.count < 0 ? EntrySections(c.content) : c.count;
    EXPECT_EQ(Reloaded().size(), expected) << c.content.left(40).toStdString();
  }

  // There is no Regional key, so es_ES applies, and 1/15/2024 would need a month 15: the date
  // falls back to 0.0.
  TempEnv::WriteFile(File(),
                     "[Main]\nGameCount=3\n"
                     "[g0]\nName=Sin claves\n"
                     "[g1]\nName=Fecha mala\nLastSave=ayer\nEnabled=no\n"
                     "[g2]\nName=Otra región\nLastSave=1/15/2024 10:59:00 AM\nEnabled=\n");
  const TGameList loaded = Reloaded();
  ASSERT_EQ(loaded.size(), 3);
  EXPECT_EQ(Stored(loaded[0]), std::make_tuple(QString("Sin claves"), QString(), QString(), 0.0, true));
  EXPECT_EQ(loaded[1].LastSave, 0.0);
  EXPECT_FALSE(loaded[1].Enabled);
  EXPECT_EQ(loaded[2].LastSave, 0.0);  // written under other regional settings
  // An empty Enabled counts like a missing one and gives true, while the word "no" above gives
  // false.
  EXPECT_TRUE(loaded[2].Enabled);
}

TEST_F(GameListStore, AFailedSaveRaisesAndLeavesTheFileAsItWas) {
  // Three real failures: a list too large to be read whole (a save would cut off its unread rest),
  // a folder holding the file's name, a data folder that cannot be created. A file that was there
  // keeps every byte.
  QByteArray huge = "[Main]\nGameCount=1\n[g0]\nName=A\n[Notes]\n";
  // The filler alone is as long as the limit, so the file exceeds it whatever the limit is, with
  // the one game still near the start.
  huge += QByteArray("; ") + QByteArray(TIniFile::kMaxFileSize, 'x') + "\n";
  TempEnv::WriteFile(File(), huge);
  LoadGameList(state);
  ASSERT_EQ(state.GameList.size(), 1);
  state.GameList.append(Game("B", 2.0));
  EXPECT_THROW(SaveGameList(state), EFileError);
  // Compared inside EXPECT_TRUE so that a failure does not print the huge contents.
  EXPECT_TRUE(TempEnv::ReadFile(File()) == huge);
  EXPECT_EQ(QDir(state.Config.DataFolder).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"SorvaneList.ini", "SorvaneList.lock"}));

  // The oversized file has to go first, or this save would be refused like the one above.
  QFile::remove(File());
  state.GameList = {Game("A", 1.0)};
  ASSERT_TRUE(SaveGameList(state));
  const QByteArray before = TempEnv::ReadFile(File());
  QFile::remove(File());
  QDir().mkpath(File());
  EXPECT_THROW(SaveGameList(state), EFileError);
  QDir(File()).removeRecursively();

  TempEnv::WriteFile(File(), before);
  // A copy is changed, so File() still points to the real list for the last check.
  AppState blocked = state;
  blocked.Config.DataFolder = File() + "/Sorvane";  // below a file: cannot be created
  EXPECT_THROW(SaveGameList(blocked), EFileError);
  EXPECT_EQ(TempEnv::ReadFile(File()), before);
}

TEST_F(GameListStore, WithoutADataFolderNothingIsReadOrWrittenAnywhere) {
  AppState s;
  s.GameList = {Game("A", 1.0)};
  EXPECT_TRUE(LoadGameList(s));
  EXPECT_TRUE(s.GameList.isEmpty());
  s.GameList = {Game("A", 1.0)};
  EXPECT_THROW(SaveGameList(s), EFileError);
  // This is the path that an empty folder joined with the file name would give, at the root of the
  // disk.
  EXPECT_FALSE(QFile::exists("/SorvaneList.ini"));
}

TEST_F(GameListStore, TheLastMatchedArchiveTravelsInKeysOfItsOwnAndADamagedOneIsNoMatch) {
  // The id and digest have the lengths the loader accepts, 32 and 64 characters. Below, "xyz"
  // fails by length and the capital As, though 32 long, by their case.
  const QString id(32, u'a'), parent(32, u'b'), digest(64, u'c');
  state.GameList = {Game("Doom", At(2024, 1, 15, 10, 59)), Game("Quake", 0.0)};
  state.GameList[0].LastArchiveId = id;
  state.GameList[0].LastDigest = digest;
  state.GameList[0].LastLineage = {parent};
  ASSERT_TRUE(SaveGameList(state));
  const QByteArray file = TempEnv::ReadFile(File());
  EXPECT_TRUE(file.contains("LastArchive=" + id.toLatin1() + "\nLastDigest=" + digest.toLatin1() +
                            "\nLastLineage=" + parent.toLatin1() + "\n"));
  EXPECT_FALSE(file.mid(file.indexOf("[g1]")).contains("LastArchive"));  // none known: nothing written
  TGameList loaded = Reloaded();
  EXPECT_EQ(std::make_tuple(loaded[0].LastArchiveId, loaded[0].LastDigest, loaded[0].LastLineage),
            std::make_tuple(id, digest, QStringList{parent}));

  // The first game removed: Quake moves into g0 and must not take Doom's match over.
  state.GameList.removeFirst();
  ASSERT_TRUE(SaveGameList(state));
  loaded = Reloaded();
  EXPECT_EQ(loaded[0].Name, "Quake");
  EXPECT_TRUE(loaded[0].LastArchiveId.isEmpty());

  const char* damaged[] = {"LastArchive=xyz\nLastDigest=" , "LastArchive=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\nLastDigest="};
  for (const char* keys : damaged) {
    TempEnv::WriteFile(File(), "[Main]\nGameCount=1\n[g0]\nName=A\n" + QByteArray(keys) + digest.toLatin1() + "\n");
    loaded = Reloaded();
    // Fatal, because the next lines index the first entry, which an empty list does not have.
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].Name, "A");
    EXPECT_TRUE(loaded[0].LastArchiveId.isEmpty()) << keys;
  }
}
