// The main window follows the game list file that another program writes while it runs.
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
