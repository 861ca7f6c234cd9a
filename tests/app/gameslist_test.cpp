// The games list of the main window: what it says about each game, what it says without games,
// and the double click that opens the game in the manage-games dialog.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>

#include "app/unitmanagegames.h"
#include "engine/safetysnapshots.h"
#include "gamewindowstest.h"
#include "ui_unitmain.h"
#include "ui_unitmanagegames.h"

namespace {
TDateTime At(int d, int h) { return EncodeDateTime({2024, 6, d, h, 0, 0, 0}); }

class GamesListTest : public GameWindowsTest {
 protected:
  QStringList Row(int r) {
    QStringList texts;
    const QTreeWidgetItem* item = main->form()->ListViewGames->topLevelItem(r);
    for (int c = 0; item && c < 4; ++c) texts << item->text(c);
    return texts;
  }
};
}  // namespace

TEST_F(GamesListTest, WithoutGamesItSaysHowToAddOne) {
  StartMain();
  main->show();
  EXPECT_FALSE(main->form()->ListViewGames->isVisible());
  ASSERT_TRUE(main->form()->LabelNoGames->isVisible());
  EXPECT_TRUE(main->form()->LabelNoGames->text().contains("Juegos > Añadir"));
}

TEST_F(GamesListTest, EachGameShowsItsStateLastSaveAndNewestArchive) {
  QByteArray ini = "[Main]\nGameCount=5\n";
  for (int i = 0; i < 5; ++i)
    ini += QStringLiteral("[g%1]\nName=G%1\nProcess=g%1.exe\nSaveFolder=/s/%1\nEnabled=1\n").arg(i).toUtf8();
  WriteGameList(ini);
  StartMain();
  main->show();
  TGameList& g = main->State.GameList;
  g[0].Enabled = false;  // disabled wins over everything
  g[0].Running = true;
  g[1].Running = true;
  g[1].LastSave = At(1, 10);
  g[2].LastSave = At(1, 10);
  g[2].Backups = {At(1, 10), At(2, 9)};  // another computer saved later
  g[3].Backups = {};                     // never backed up
  g[4].LastSave = At(3, 8);
  g[4].Backups = {At(3, 8), At(1, 7)};
  main->ShowGames();
  EXPECT_TRUE(main->form()->ListViewGames->isVisible());
  EXPECT_FALSE(main->form()->LabelNoGames->isVisible());
  const QString never = "Nunca", none = "Ninguna";
  EXPECT_EQ(Row(0), QStringList({"G0", "Desactivado", never, none}));
  EXPECT_EQ(Row(1), QStringList({"G1", "Jugando", DateTimeToStr(At(1, 10)), none}));
  EXPECT_EQ(Row(2), QStringList({"G2", "Hay una partida más reciente en la nube", DateTimeToStr(At(1, 10)),
                                 DateTimeToStr(At(2, 9))}));
  EXPECT_EQ(Row(3), QStringList({"G3", "Aún sin copia de seguridad", never, none}));
  EXPECT_EQ(Row(4), QStringList({"G4", "Guardado", DateTimeToStr(At(3, 8)), DateTimeToStr(At(3, 8))}));
  EXPECT_FALSE(main->form()->ListViewGames->accessibleName().isEmpty());
}

TEST_F(GamesListTest, ActivatingAGameOpensItInTheManageGamesDialog) {
  WriteGameList("[Main]\nGameCount=2\n[g0]\nName=Uno\nProcess=uno.exe\nSaveFolder=/s/1\n"
                "[g1]\nName=Dos\nProcess=dos.exe\nSaveFolder=/s/2\n");
  StartMain();
  main->show();
  QTreeWidget* list = main->form()->ListViewGames;
  QString shown;
  ASSERT_TRUE(Drive<TFormManageGames>(
      [&] {
        // Enter on a row, as the keyboard does what a double click does.
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(1));
        QTest::keyClick(list, Qt::Key_Return);
      },
      [&](TFormManageGames& d) {
        shown = d.form()->LabeledEditName->text();
        d.reject();
      }));
  EXPECT_EQ(shown, "Dos");
}

// "Guardado" only while this computer's saves are what the cloud folder holds: not while a
// divergence waits for the user's choice, nor after an undo put back saves no archive holds.
TEST_F(GamesListTest, NeitherAPartingNorAnUndoneRestoreReadsAsSaved) {
  QByteArray ini = "[Main]\nGameCount=4\n";
  for (int i = 0; i < 4; ++i)
    ini += QStringLiteral("[g%1]\nName=G%1\nProcess=g%1.exe\nSaveFolder=/s/%1\nEnabled=1\n").arg(i).toUtf8();
  WriteGameList(ini);
  StartMain();
  TGameList& g = main->State.GameList;
  for (RGameList& game : g) {
    game.LastSave = At(3, 8);
    game.Backups = {At(3, 8)};
    game.LastArchiveId = "mine-" + game.Process;
  }
  // Asked and left for later; asked and kept (the other joined the lineage); asked long ago about
  // a match this folder no longer has.
  main->State.AskedDivergences = {"g0.exe|mine-g0.exe|theirs", "g1.exe|mine-g1.exe|theirs",
                                  "g2.exe|older|theirs"};
  g[1].LastLineage = {"theirs"};
  ASSERT_TRUE(QDir().mkpath(SafetySnapshotFolderOf("g3.exe")));  // where the undo left its copy
  SetHoldsUndoneRestore("g3.exe", true);
  main->ShowGames();
  EXPECT_EQ(Row(0)[1], "Separada de la de otro ordenador");
  EXPECT_EQ(Row(1)[1], "Guardado");
  EXPECT_EQ(Row(2)[1], "Guardado");
  EXPECT_EQ(Row(3)[1], "Solo en este ordenador");
  SetHoldsUndoneRestore("g3.exe", false);  // the next backup
  main->ShowGames();
  EXPECT_EQ(Row(3)[1], "Guardado");
}

// The window opens small without games; once games are added it grows until the list shows every
// column and every row, within the screen.
TEST_F(GamesListTest, TheWindowGrowsToShowTheGamesWhenTheyAreAdded) {
  StartMain();
  main->show();
  QApplication::processEvents();
  const QSize empty = main->size();
  TGameList& g = main->State.GameList;
  for (const QString name : {"Hollow Knight: Silksong", "Stardew Valley", "Celeste"}) {
    RGameList game;
    game.Name = name;
    game.Process = name.left(6).toLower() + ".x86_64";
    game.SaveFolder = "/s/" + name;
    game.LastSave = At(3, 8);
    game.Backups = {At(3, 8)};
    g.append(game);
  }
  main->ShowGames();
  QApplication::processEvents();
  QTreeWidget* list = main->form()->ListViewGames;
  ASSERT_TRUE(list->isVisible());
  EXPECT_GT(main->width(), empty.width());
  EXPECT_LE(list->header()->length(), list->viewport()->width()) << "every column whole";
  EXPECT_LE(list->visualItemRect(list->topLevelItem(2)).bottom(), list->viewport()->height()) << "every row";
  EXPECT_TRUE(main->screen()->availableGeometry().contains(main->geometry()));

  // A size the player chose that is large enough stays.
  main->resize(main->size() + QSize(40, 40));
  const QSize chosen = main->size();
  g.removeLast();
  main->ShowGames();
  EXPECT_EQ(main->size(), chosen);
}
