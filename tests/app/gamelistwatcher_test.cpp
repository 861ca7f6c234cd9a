// The main window follows the game list file that another program writes while it runs.
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTreeWidget>

#include "engine/gameliststore.h"
#include "gamewindowstest.h"
#include "ui_unitmain.h"

namespace {
class GameListWatcherTest : public GameWindowsTest {
 protected:
  // The command line's way: its own reading of the list, changed and written back.
  void ChangeElsewhere(const std::function<void(TGameList&)>& change) {
    AppState other;
    other.Config.DataFolder = main->State.Config.DataFolder;
    LoadGameList(other);
    change(other.GameList);
    SaveGameList(other);
  }
  QStringList Shown() {
    QStringList names;
    QTreeWidget* list = main->form()->ListViewGames;
    for (int r = 0; r < list->topLevelItemCount(); ++r) names << list->topLevelItem(r)->text(0);
    return names;
  }
};
}  // namespace

TEST_F(GameListWatcherTest, AGameAddedElsewhereIsShownAndABusyWindowWaitsForItsJob) {
  WriteGameList("[Main]\nGameCount=1\n[g0]\nName=Uno\nProcess=uno.exe\nSaveFolder=/s/1\n");
  StartMain();
  main->show();
  main->State.GameList[0].Backups = {45000.0};  // found by a sweep
  ChangeElsewhere([](TGameList& games) {
    RGameList dos;
    dos.Name = "Dos";
    dos.Process = "dos.exe";
    dos.SaveFolder = "/s/2";
    games.append(dos);
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown() == QStringList({"Uno", "Dos"}); }, 5000)) << Shown().join(u',').toStdString();
  EXPECT_EQ(main->State.GameList[0].Backups, QList<TDateTime>{45000.0});

  // While a backup or a restore runs, the list stays as the job found it.
  main->State.Working = true;
  ChangeElsewhere([](TGameList& games) { games.removeFirst(); });
  QTest::qWait(1500);
  EXPECT_EQ(main->State.GameList.size(), 2);
  main->State.Working = false;
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown() == QStringList({"Dos"}); }, 5000)) << Shown().join(u',').toStdString();
}

// A first run: neither the data folder nor the folder above it is there when the window starts.
// The command line then makes both and writes the list, and writes it again by renaming a new file
// over it: the window follows each.
TEST_F(GameListWatcherTest, OnAFirstRunTheListTheCommandLineMakesIsFollowed) {
  QDir(env.ConfigHome()).removeRecursively();
  StartMain();
  main->show();
  const QString dataFolder = main->State.Config.DataFolder;
  ASSERT_FALSE(QFileInfo::exists(dataFolder)) << dataFolder.toStdString();
  const auto add = [](const QString& name) {
    return [name](TGameList& games) {
      RGameList g;
      g.Name = name;
      g.Process = name.toLower() + ".exe";
      g.SaveFolder = "/s/" + name;
      games.append(g);
    };
  };
  ChangeElsewhere(add("Uno"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown() == QStringList({"Uno"}); }, 5000)) << Shown().join(u',').toStdString();
  ChangeElsewhere(add("Dos"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown() == QStringList({"Uno", "Dos"}); }, 5000))
      << Shown().join(u',').toStdString();
  // The data folder made again from scratch (a restored configuration).
  ASSERT_TRUE(QDir(dataFolder).removeRecursively());
  ChangeElsewhere(add("Tres"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown() == QStringList({"Tres"}); }, 5000))
      << Shown().join(u',').toStdString();
}
