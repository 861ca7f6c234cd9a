// Both programs write the game list whole: a save takes in what the other one wrote meanwhile.
#include <gtest/gtest.h>
#include <sys/file.h>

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

TEST_F(SharedGameList, EachSaverAddsAndRemovesItsOwnGamesOnTheFilesList) {
  const struct {
    const char* what;
    std::function<void(TGameList&)> theirs, mine;
    QStringList expected;
  } cases[] = {
      {"they added", [](TGameList& g) { g.append(Game("Hexen")); }, [](TGameList& g) { g[0].Name = "Doom II"; },
       {"Doom II", "Quake", "Hexen"}},
      {"they removed", [](TGameList& g) { g.removeAt(0); }, [](TGameList& g) { g[1].Name = "Quake II"; },
       {"Quake II"}},
      // Both changed the games at once: each keeps its own change.
      {"both added", [](TGameList& g) { g.append(Game("Hexen")); }, [](TGameList& g) { g.append(Game("Heretic")); },
       {"Doom", "Quake", "Hexen", "Heretic"}},
      {"they added, I removed", [](TGameList& g) { g.append(Game("Hexen")); }, [](TGameList& g) { g.removeAt(1); },
       {"Doom", "Hexen"}},
      {"both removed", [](TGameList& g) { g.removeAt(0); }, [](TGameList& g) { g.removeAt(1); }, {}},
      // A changed save folder is another game: the old one goes, the new one comes after the file's.
      {"they added, I moved a folder", [](TGameList& g) { g.append(Game("Hexen")); },
       [](TGameList& g) { g[0].SaveFolder = "/saves/Doom2"; }, {"Quake", "Hexen", "Doom"}},
      {"I removed", [](TGameList&) {}, [](TGameList& g) { g.removeAt(1); }, {"Doom"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    c.theirs(cli.GameList);
    ASSERT_TRUE(SaveGameList(cli));
    c.mine(tray.GameList);
    const qsizetype before = tray.GameList.size();
    ASSERT_TRUE(SaveGameList(tray));
    EXPECT_EQ(Names(File()), c.expected);
    EXPECT_EQ(tray.GameList.size(), before);  // positions held by callers stay right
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
