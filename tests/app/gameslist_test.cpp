// The games list of the main window: what it says about each game, what it says without games,
// and the double click that opens the game in the manage-games dialog.
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "app/unitmanagegames.h"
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
