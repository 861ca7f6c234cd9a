// Every window used with the keyboard alone: Tab reaches every control (buttons and page tabs
// included) and comes back round, and no two mnemonics of one menu or one dialog page share a key,
// in each shipped language.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/gamewindowstest.h"
#include "app/unitabout.h"
#include "app/unitaddgame.h"
#include "app/unitconfig.h"
#include "app/unitgametemplates.h"
#include "app/unitmanagegames.h"
#include "common/i18n.h"
#include "support/keyboardwalk.h"
#include "ui_unitaddgame.h"
#include "ui_unitconfig.h"
#include "ui_unitgametemplates.h"
#include "ui_unitmain.h"
#include "ui_unitmanagegames.h"
#include "widgets/modal.h"

namespace {

// Drives real windows with synthetic key presses and inspects their tab stops, menu and button
// mnemonics and accessible names. KeyboardTest starts the main window over a list of two games;
// the tests build the other windows from it, show them with ShowActive and hand them to the shared
// walk helpers. The mnemonic tests load the catalogues found here and switch the language before
// they read any text. Language and program folder are process-wide, so TearDown puts both back.
const QString kCatalogues = QStringLiteral(SORVANE_SOURCE_DIR "/languages");

// Two games are listed so that the manage window has a row to choose, which brings up its details
// panel.
class KeyboardTest : public GameWindowsTest {
 protected:
  // The order matters: the base class writes the settings file and resets the shutdown state, and
  // both files must be on disk before StartMain builds the main window.
  void SetUp() override {
    GameWindowsTest::SetUp();
    // This fixture never creates that folder, so the about box does not depend on what lies beside
    // the test program.
    TFormAbout::SetProgramFolder(env.Path("nowhere"));
    // Sections are numbered from zero and must match the count: two games are g0 and g1.
    WriteGameList(
        "[Main]\nGameCount=2\n[g0]\nName=Alpha\nProcess=alpha.exe\nSaveFolder=/saves/a\n"
        "[g1]\nName=Beta\nProcess=beta.exe\nSaveFolder=/saves/b\n");
    StartMain();
  }
  void TearDown() override {
    TFormAbout::SetProgramFolder({});
    SetDefaultLang("es");
    GameWindowsTest::TearDown();
  }
};

// Goes through the pages with Ctrl+Tab, as a user would. On each page the tab bar, OK and Cancel
// must be among the stops before the full walk is checked.
TEST_F(KeyboardTest, TabGoesRoundEveryPageOfTheSettingsIncludingTheButtonsAndTabs) {
  // A copy, so the main window keeps the configuration it loaded.
  RConfig config = main->State.Config;
  config.AutoUpdateEnabled = true;
  TFormConfig dialog(config, main);
  ShowActive(&dialog);
  auto* tabs = dialog.form()->PageControl;
  for (int page = 0; page < tabs->count(); ++page) {
    // Sent to whichever widget has the focus, so the key must work from wherever the previous walk
    // left it. Page 0 is expected to be current already and needs no key.
    if (page > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(tabs->currentIndex(), page) << "Ctrl+Tab moves to the next page";
    const QSet<QWidget*> stops = TabStops(&dialog);
    // The casts give the braced list a single element type, which the loop could not deduce from
    // pointers to different classes.
    for (QWidget* needed : {static_cast<QWidget*>(tabs), static_cast<QWidget*>(dialog.form()->BitBtnOk),
                            static_cast<QWidget*>(dialog.form()->BitBtnCancel)})
      EXPECT_TRUE(stops.contains(needed)) << needed->objectName().toStdString();
    ExpectTabReachesEverything(&dialog, "page " + tabs->tabText(page));
  }
}

// Each window has a block of its own, so it is destroyed before the next one is shown and takes
// the focus.
TEST_F(KeyboardTest, TabGoesRoundTheOtherWindows) {
  {
    TFormAbout about(main);
    ShowActive(&about);
    ExpectTabReachesEverything(&about, "about box");
  }
  {
    TFormManageGames manage(main->State, {}, main);
    ShowActive(&manage);
    ExpectTabReachesEverything(&manage, "manage games, no row chosen");
    manage.form()->ListView->setFocus();
    // A chosen row makes the details panel visible and adds its controls to the tab chain, so this
    // window is walked a second time.
    manage.form()->ListView->setCurrentItem(manage.form()->ListView->topLevelItem(0));
    ASSERT_TRUE(manage.form()->PanelGameDetails->isVisible());
    ExpectTabReachesEverything(&manage, "manage games, a row chosen");
  }
  {
    TFormGameTemplates templates(main->SQLite3Conn, main);
    ShowActive(&templates);
    templates.form()->BitBtnClose->setFocus();
    ExpectTabReachesEverything(&templates, "templates");
  }
  {
    TFormAddGame wizard(main);
    ShowActive(&wizard);
    Ui::TFormAddGame* f = wizard.form();
    ExpectTabReachesEverything(&wizard, "wizard, first page");
    f->BitBtnNextStart->click();
    ExpectTabReachesEverything(&wizard, "wizard, run page");
    // An invented process and a direct ChangePage replace running a real game; the other pages are
    // reached through the wizard's own Next buttons.
    f->ListBoxDiffProcesses->addItem("game.exe");
    wizard.ChangePage(f->PanelListProcess);
    f->ListBoxDiffProcesses->setCurrentRow(0);
    ExpectTabReachesEverything(&wizard, "wizard, list page");
    f->BitBtnNextListProcess->click();
    ExpectTabReachesEverything(&wizard, "wizard, folder page");
    f->BitBtnNextSaveFolder->click();
    ExpectTabReachesEverything(&wizard, "wizard, name page");
    wizard.reject();
  }
}

TEST_F(KeyboardTest, TheMainWindowKeepsItsReadOnlyFieldsOutOfTheTabOrder) {
  // Only the TabFocus bit is tested, so focus by mouse stays allowed: ClickFocus is 2 and 2 & 1 is
  // 0, while StrongFocus is 11 and 11 & 1 is 1, which fails.
  for (QWidget* field : {static_cast<QWidget*>(main->form()->LabeledEditStatus),
                         static_cast<QWidget*>(main->form()->LabeledEditGameRunning)})
    EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus) << field->objectName().toStdString();
}

TEST_F(KeyboardTest, F10OpensTheMenuAndCtrlQQuits) {
  ShowActive(main);
  QTest::keyClick(main, Qt::Key_F10);
  EXPECT_EQ(main->menuBar()->activeAction(), main->form()->MenuItemMain->menuAction());
  ASSERT_TRUE(QApplication::activePopupWidget());
  // The open popup takes the keyboard, so Escape goes to it before Ctrl+Q is sent to the window.
  // The check in between shows that neither F10 nor Escape quits.
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
  EXPECT_FALSE(main->State.Closing);
  QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(main->State.Closing);
  EXPECT_TRUE(Shutdown::Pending());
}

// Titles of the bar form one scope and the items of each menu another, because a mnemonic competes
// only with those on its own level. Submenus count as items but are not entered. An empty list
// means no clash.
QStringList MenuFaults(QMenuBar* bar) {
  MnemonicScope titles{"menu bar"};
  QStringList faults;
  for (QAction* a : bar->actions()) {
    // An action without a name is reported under its menu's name, so a plain action placed on the
    // bar needs an object name.
    titles.add(a->objectName().isEmpty() ? a->menu()->objectName() : a->objectName(), a->text());
    if (!a->menu()) continue;
    MnemonicScope items{a->menu()->objectName()};
    for (QAction* item : a->menu()->actions())
      if (!item->isSeparator()) items.add(item->objectName(), item->text());
    faults << items.Faults();
  }
  return faults << titles.Faults();
}

// The dialogs are built anew in each language, whereas the menu bar belongs to the main window
// from SetUp and is therefore checked after a live switch.
TEST_F(KeyboardTest, EveryMenuAndDialogHasMnemonicsWithoutClashesInEveryLanguage) {
  SetCatalogueLocation(kCatalogues, "Sorvane");
  for (const QString code : {"es", "en", "ca"}) {
    SCOPED_TRACE(code.toStdString());
    SetDefaultLang(code);
    // Without this, a switch that did not take would check the previous language's texts under the
    // wrong code.
    ASSERT_EQ(GetDefaultLang(), code);
    RConfig config = main->State.Config;
    TFormConfig settings(config, main);
    TFormAbout about(main);
    TFormAddGame addGame(main);
    TFormManageGames manageGames(main->State, {}, main);
    QStringList faults = MenuFaults(main->menuBar());
    for (QWidget* w : std::initializer_list<QWidget*>{&settings, &about, &addGame, &manageGames})
      faults << DialogFaults(w);
    EXPECT_EQ(faults.join('\n').toStdString(), "");
  }
}

TEST_F(KeyboardTest, MessageBoxButtonsGetDistinctMnemonics) {
  SetCatalogueLocation(kCatalogues, "Sorvane");
  for (const QString code : {"es", "en", "ca"}) {
    SCOPED_TRACE(code.toStdString());
    SetDefaultLang(code);
    QStringList shortcuts;
    // Armed before the box is shown, since ShowLiveMessageBox blocks until the click at the end of
    // this callback.
    AnswerNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      for (QAbstractButton* b : box->buttons()) shortcuts << b->shortcut().toString();
      box->buttons().first()->click();
    });
    ShowLiveMessageBox(main, QMessageBox::Warning, "Sorvane", "?", {rsOK, rsExit, rsDoNotShowAgain}, 0);
    ASSERT_EQ(shortcuts.size(), 3);
    for (const QString& s : shortcuts) EXPECT_TRUE(s.startsWith("Alt+")) << s.toStdString();
    // A shared key shrinks the set: Alt+A, Alt+A and Alt+S would leave 2 entries.
    EXPECT_EQ(QSet<QString>(shortcuts.begin(), shortcuts.end()).size(), 3)
        << shortcuts.join(' ').toStdString();
  }
}

}  // namespace

// What Tab reaches, a screen reader names: on every page of the settings each stop has a name,
// and the language list's box is no stop of its own (its buttons are).
TEST_F(KeyboardTest, EveryTabStopOfTheSettingsHasANameForScreenReaders) {
  RConfig config = main->State.Config;
  config.AutoUpdateEnabled = true;
  TFormConfig dialog(config, main);
  ShowActive(&dialog);
  auto* tabs = dialog.form()->PageControl;
  for (int page = 0; page < tabs->count(); ++page) {
    tabs->setCurrentIndex(page);
    SCOPED_TRACE(tabs->tabText(page).toStdString());
    const QSet<QWidget*> stops = TabStops(&dialog);
    EXPECT_FALSE(stops.contains(dialog.form()->ScrollBox));
    for (QWidget* w : stops) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      // Ends the test on a null interface, which the next line would dereference.
      ASSERT_TRUE(a) << w->objectName().toStdString();
      EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
    }
  }
}
