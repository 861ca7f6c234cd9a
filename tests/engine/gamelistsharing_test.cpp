// Both programs edit the game list: a save applies its own changes to what the other one wrote meanwhile.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "engine/gameliststore.h"
#include "support/tempenv.h"

namespace {
RGameList Game(const QString& name, TDateTime lastSave = 0.0) {
  RGameList g;
  g.Name = name;
  g.Process = name.toLower() + ".exe";
  g.SaveFolder = "/saves/" + name;
  g.LastSave = lastSave;
  return g;
}

QStringList Names(const TGameList& games) {
  QStringList names;
  for (const RGameList& g : games) names.append(g.Name);
  return names;
}

class SharedGameList : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  // Both programs on a fresh list of Doom and Quake.
  void Start() {
    for (AppState* s : {&tray, &cli}) s->Config.DataFolder = env.Path("data");
    QFile::remove(env.Path("data/SorvaneList.ini"));
    AppState first;
    first.Config.DataFolder = env.Path("data");
    first.GameList = {Game("Doom", 100.0), Game("Quake", 100.0)};
    ASSERT_TRUE(SaveGameList(first));
    LoadGameList(tray);
    LoadGameList(cli);
  }
  TGameList File() {
    AppState s;
    s.Config.DataFolder = env.Path("data");
    LoadGameList(s);
    return s.GameList;
  }
  std::string LockPath() { return QFile::encodeName(env.Path("data/SorvaneList.lock")).toStdString(); }

  TempEnv env;
  AppState tray, cli;
};
}  // namespace

TEST_F(SharedGameList, ASaveKeepsTheLaterLastSaveAndWithTheFilesTheFilesMatch) {
  const QString mineId(32, u'a'), theirId(32, u'b');
  const struct {
    TDateTime mine, theirs, kept;
    bool theirMatch;
  } cases[] = {
      {100.0, 200.0, 200.0, true},   // the command line backed up after the tray read the list
      {300.0, 200.0, 300.0, false},  // the tray's own backup is the later one
      {200.0, 200.0, 200.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theirs);
    Start();
    cli.GameList[0].LastSave = c.theirs;
    cli.GameList[0].LastArchiveId = theirId;
    cli.GameList[0].LastDigest = QString(64, u'1');
    cli.GameList[0].LastLineage = {QString(32, u'c')};
    ASSERT_TRUE(SaveGameList(cli));

    // The tray, still on the list it read before, saves a change of another kind.
    tray.GameList[0].LastSave = c.mine;
    tray.GameList[0].LastArchiveId = mineId;
    tray.GameList[0].LastDigest = QString(64, u'2');
    tray.GameList[0].LastLineage = {};
    tray.GameList[1].Enabled = false;
    ASSERT_TRUE(SaveGameList(tray));

    for (const TGameList& list : {File(), tray.GameList}) {
      ASSERT_EQ(list.size(), 2);
      EXPECT_EQ(list[0].LastSave, c.kept);
      EXPECT_EQ(list[0].LastArchiveId, c.theirMatch ? theirId : mineId);
      EXPECT_EQ(list[0].LastDigest, QString(64, c.theirMatch ? u'1' : u'2'));
      EXPECT_EQ(list[0].LastLineage.size(), c.theirMatch ? 1 : 0);
      EXPECT_FALSE(list[1].Enabled);
    }
  }
}

// A table of edits made by each program on the list both read, and the file after the command
// line (their) and then the tray (mine) saved: a field changed by one side only keeps that change.
TEST_F(SharedGameList, EachSidesEditsAreAppliedFieldByFieldToTheFilesList) {
  const QString id1(32, u'1'), id2(32, u'2');
  const auto backedUp = [](TDateTime at, const QString& id) {
    return [at, id](TGameList& g) {
      g[0].LastSave = at;
      g[0].LastArchiveId = id;
      g[0].LastDigest = QString(64, u'd');
    };
  };
  const struct {
    const char* what;
    std::function<void(TGameList&)> theirs, mine;
    QStringList expected;  // "name|process|folder|enabled|last save|match" of each game
  } cases[] = {
      {"they disabled, I backed up (a long backup)", [](TGameList& g) { g[0].Enabled = false; },
       backedUp(300.0, id1), {"Doom|doom.exe|/saves/Doom|0|300|" + id1, "Quake|quake.exe|/saves/Quake|1|100|"}},
      {"they backed up, I disabled", backedUp(300.0, id1), [](TGameList& g) { g[0].Enabled = false; },
       {"Doom|doom.exe|/saves/Doom|0|300|" + id1, "Quake|quake.exe|/saves/Quake|1|100|"}},
      {"they renamed, I moved the folder", [](TGameList& g) { g[0].Name = "Doom II"; },
       [](TGameList& g) { g[0].SaveFolder = "/saves/Doom2"; },
       {"Doom II|doom.exe|/saves/Doom2|1|100|", "Quake|quake.exe|/saves/Quake|1|100|"}},
      {"they changed the process, I renamed", [](TGameList& g) { g[1].Process = "quake2.exe"; },
       [](TGameList& g) { g[1].Name = "Quake II"; },
       {"Doom|doom.exe|/saves/Doom|1|100|", "Quake II|quake2.exe|/saves/Quake|1|100|"}},
      {"both renamed: mine is the later", [](TGameList& g) { g[0].Name = "Theirs"; },
       [](TGameList& g) { g[0].Name = "Mine"; }, {"Mine|doom.exe|/saves/Doom|1|100|", "Quake|quake.exe|/saves/Quake|1|100|"}},
      {"both backed up: the later save and its match", backedUp(400.0, id1), backedUp(300.0, id2),
       {"Doom|doom.exe|/saves/Doom|1|400|" + id1, "Quake|quake.exe|/saves/Quake|1|100|"}},
      {"they removed, I backed up", [](TGameList& g) { g.removeAt(0); }, backedUp(300.0, id2),
       {"Quake|quake.exe|/saves/Quake|1|100|"}},
      {"they added, I renamed", [](TGameList& g) { g.append(Game("Hexen")); },
       [](TGameList& g) { g[0].Name = "Doom II"; },
       {"Doom II|doom.exe|/saves/Doom|1|100|", "Quake|quake.exe|/saves/Quake|1|100|", "Hexen|hexen.exe|/saves/Hexen|1|0|"}},
      {"they removed, I renamed the other", [](TGameList& g) { g.removeAt(0); },
       [](TGameList& g) { g[1].Name = "Quake II"; }, {"Quake II|quake.exe|/saves/Quake|1|100|"}},
      {"both added", [](TGameList& g) { g.append(Game("Hexen")); }, [](TGameList& g) { g.append(Game("Heretic")); },
       {"Doom|doom.exe|/saves/Doom|1|100|", "Quake|quake.exe|/saves/Quake|1|100|",
        "Heretic|heretic.exe|/saves/Heretic|1|0|", "Hexen|hexen.exe|/saves/Hexen|1|0|"}},
      {"they added, I removed", [](TGameList& g) { g.append(Game("Hexen")); }, [](TGameList& g) { g.removeAt(1); },
       {"Doom|doom.exe|/saves/Doom|1|100|", "Hexen|hexen.exe|/saves/Hexen|1|0|"}},
      {"both removed", [](TGameList& g) { g.removeAt(0); }, [](TGameList& g) { g.removeAt(1); }, {}},
      {"only I changed", [](TGameList&) {}, [](TGameList& g) { g[1].Enabled = false; },
       {"Doom|doom.exe|/saves/Doom|1|100|", "Quake|quake.exe|/saves/Quake|0|100|"}},
  };
  const auto rows = [](const TGameList& games) {
    QStringList out;
    for (const RGameList& g : games)
      out << QStringList{g.Name, g.Process, g.SaveFolder, g.Enabled ? "1" : "0", QString::number(g.LastSave),
                         g.LastArchiveId}
                 .join(u'|');
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    c.theirs(cli.GameList);
    ASSERT_TRUE(SaveGameList(cli));
    c.mine(tray.GameList);
    ASSERT_TRUE(SaveGameList(tray));
    const std::string expected = c.expected.join(u'\n').toStdString();
    EXPECT_EQ(rows(File()).join(u'\n').toStdString(), expected);
    EXPECT_EQ(rows(tray.GameList).join(u'\n').toStdString(), expected);  // the tray goes on with it
    // And the command line's next save, on its older reading, undoes none of the tray's (its own
    // games keep its order).
    ASSERT_TRUE(SaveGameList(cli));
    QStringList after = rows(File()), sorted = c.expected;
    after.sort();
    sorted.sort();
    EXPECT_EQ(after.join(u'\n').toStdString(), sorted.join(u'\n').toStdString());
  }
}

// A list written by an older version has no Ids: both programs read the same ones from it.
TEST_F(SharedGameList, AnOlderListsGamesAreTheSameGamesToBothPrograms) {
  TempEnv::WriteFile(env.Path("data/SorvaneList.ini"),
                     "[Main]\nGameCount=2\n[g0]\nName=Doom\nProcess=doom.exe\nSaveFolder=/saves/Doom\n"
                     "[g1]\nName=Quake\nProcess=quake.exe\nSaveFolder=/saves/Quake\n");
  LoadGameList(tray);
  LoadGameList(cli);
  cli.GameList[0].SaveFolder = "/saves/Doom2";
  ASSERT_TRUE(SaveGameList(cli));
  tray.GameList[0].Name = "Doom II";
  ASSERT_TRUE(SaveGameList(tray));
  const TGameList file = File();
  ASSERT_EQ(file.size(), 2);
  EXPECT_EQ(file[0].Name, "Doom II");
  EXPECT_EQ(file[0].SaveFolder, "/saves/Doom2");
}

// The rules of an addition are checked against the list as the file holds it under the lock.
TEST_F(SharedGameList, AnAdditionThatTheOthersChangesBreakIsRefusedAndLeftOut) {
  const QString base = env.Path("saves");
  QDir().mkpath(base + "/Hexen/data");
  const auto game = [](const QString& name, const QString& process, const QString& folder) {
    RGameList g;
    g.Name = name;
    g.Process = process;
    g.SaveFolder = folder;
    return g;
  };
  const struct {
    const char* what;
    RGameList theirs, mine;
  } cases[] = {
      {"the same process", game("Hexen", "hexen.exe", base + "/Hexen"), game("Hexen 2", "HEXEN.exe", base + "/Hexen/data")},
      {"a folder inside theirs", game("Hexen", "hexen.exe", base + "/Hexen"), game("Data", "data.exe", base + "/Hexen/data")},
      {"a folder around theirs", game("Data", "data.exe", base + "/Hexen/data"), game("Hexen", "hexen.exe", base + "/Hexen")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    cli.GameList.append(c.theirs);
    ASSERT_TRUE(SaveGameList(cli));
    tray.GameList.append(c.mine);
    tray.GameList[0].Enabled = false;  // the rest of the save is written
    EXPECT_THROW(SaveGameList(tray), EGameListRefused);
    EXPECT_EQ(Names(File()), QStringList({"Doom", "Quake", c.theirs.Name}));
    EXPECT_FALSE(File()[0].Enabled);
    EXPECT_EQ(Names(tray.GameList), Names(File()));
  }
}

TEST_F(SharedGameList, TheSaveHoldsTheLockBesideTheList) {
  int probes = 0;
  SetGameListSaveHookForTesting([&] {
    ++probes;
    const int fd = ::open(LockPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(fd);
  });
  tray.GameList[0].Enabled = false;
  const bool saved = SaveGameList(tray);
  SetGameListSaveHookForTesting({});
  ASSERT_TRUE(saved);
  EXPECT_EQ(probes, 1);
  // Let go once the list is written.
  const int fd = ::open(LockPath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}
