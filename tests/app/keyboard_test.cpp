// Every window used with the keyboard alone: Tab reaches every control (buttons and page tabs
// included) and comes back round, and no two mnemonics of one menu or one dialog page share a key,
// in each shipped language.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "app/gamewindowstest.h"
#include "app/unitabout.h"
#include "app/unitaddgame.h"
#include "app/unitconfig.h"
#include "app/unitgametemplates.h"
#include "app/unitmanagegames.h"
#include "common/i18n.h"
#include "ui_unitaddgame.h"
#include "ui_unitconfig.h"
#include "ui_unitgametemplates.h"
#include "ui_unitmain.h"
#include "ui_unitmanagegames.h"
#include "widgets/modal.h"

namespace {

const QString kCatalogues = QStringLiteral(SORVANE_SOURCE_DIR "/languages");

// The named control a focus widget stands for: a tab widget's bar counts as the tab widget, a
// spin box's inner edit as the spin box.
QWidget* Control(QWidget* w, QWidget* window) {
  while (w && w != window && (w->objectName().isEmpty() || w->objectName().startsWith("qt_")))
    w = w->parentWidget();
  return w;
}

// The controls that Tab must reach in window as it stands: shown, enabled, taking focus by Tab.
// Of a group of exclusive radio buttons only the checked one is a stop, as in every toolkit.
QSet<QWidget*> TabStops(QWidget* window) {
  QSet<QWidget*> stops;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (auto* r = qobject_cast<QRadioButton*>(w); r && r->autoExclusive() && !r->isChecked()) continue;
    if (QWidget* c = Control(w, window); c && c != window) stops << c;
  }
  return stops;
}

// Presses Tab on whatever has the focus until the focus comes back to where it started; the
// controls met on the way. An empty list when the focus never returns (a loop elsewhere).
QList<QWidget*> WalkTab(QWidget* window) {
  QWidget* start = QApplication::focusWidget();
  QList<QWidget*> met;
  if (!start) return met;
  for (int i = 0; i < 200; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    if (!now) return {};
    met << Control(now, window);
    if (now == start) return met;
  }
  return {};
}

QStringList Names(const QSet<QWidget*>& widgets) {
  QStringList names;
  for (QWidget* w : widgets) names << w->objectName();
  names.sort();
  return names;
}

// Checks that Tab, from the focus widget, goes round every tab stop of window and back.
void ExpectTabReachesEverything(QWidget* window, const QString& where) {
  SCOPED_TRACE(where.toStdString());
  ASSERT_TRUE(QApplication::focusWidget()) << "nothing has the keyboard";
  const QSet<QWidget*> expected = TabStops(window);
  const QList<QWidget*> met = WalkTab(window);
  ASSERT_FALSE(met.isEmpty()) << "Tab never comes back to where it started";
  const QSet<QWidget*> metSet(met.begin(), met.end());
  EXPECT_EQ(Names(expected - metSet).join(' ').toStdString(), "") << "missed by Tab";
  EXPECT_EQ(Names(metSet - expected).join(' ').toStdString(), "")
      << "reached by Tab though hidden or read-only";
}

void ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

class KeyboardTest : public GameWindowsTest {
 protected:
  void SetUp() override {
    GameWindowsTest::SetUp();
    TFormAbout::SetProgramFolder(env.Path("nowhere"));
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

TEST_F(KeyboardTest, TabGoesRoundEveryPageOfTheSettingsIncludingTheButtonsAndTabs) {
  RConfig config = main->State.Config;
  config.AutoUpdateEnabled = true;
  TFormConfig dialog(config, main);
  ShowActive(&dialog);
  auto* tabs = dialog.form()->PageControl;
  for (int page = 0; page < tabs->count(); ++page) {
    if (page > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(tabs->currentIndex(), page) << "Ctrl+Tab moves to the next page";
    const QSet<QWidget*> stops = TabStops(&dialog);
    for (QWidget* needed : {static_cast<QWidget*>(tabs), static_cast<QWidget*>(dialog.form()->BitBtnOk),
                            static_cast<QWidget*>(dialog.form()->BitBtnCancel)})
      EXPECT_TRUE(stops.contains(needed)) << needed->objectName().toStdString();
    ExpectTabReachesEverything(&dialog, "page " + tabs->tabText(page));
  }
}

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
    manage.form()->ListView->setCurrentItem(manage.form()->ListView->topLevelItem(0));
    ASSERT_TRUE(manage.form()->PanelGameDetails->isVisible());
    ExpectTabReachesEverything(&manage, "manage games, a row chosen");
  }
  {
    TFormGameTemplates templates(main->SQLite3Conn, main);
    ShowActive(&templates);
    templates.form()->DBGrid1->setFocus();
    ExpectTabReachesEverything(&templates, "templates");
  }
  {
    TFormAddGame wizard(main);
    ShowActive(&wizard);
    Ui::TFormAddGame* f = wizard.form();
    ExpectTabReachesEverything(&wizard, "wizard, first page");
    f->BitBtnNextStart->click();
    ExpectTabReachesEverything(&wizard, "wizard, run page");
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
  for (QWidget* field : {static_cast<QWidget*>(main->form()->LabeledEditStatus),
                         static_cast<QWidget*>(main->form()->LabeledEditGameRunning)})
    EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus) << field->objectName().toStdString();
}

TEST_F(KeyboardTest, F10OpensTheMenuAndCtrlQQuits) {
  ShowActive(main);
  QTest::keyClick(main, Qt::Key_F10);
  EXPECT_EQ(main->menuBar()->activeAction(), main->form()->MenuItemMain->menuAction());
  ASSERT_TRUE(QApplication::activePopupWidget());
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
  EXPECT_FALSE(main->State.Closing);
  QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(main->State.Closing);
  EXPECT_TRUE(Shutdown::Pending());
}

// The key of a caption's mnemonic ("&Salir" -> S), or 0.
int MnemonicKey(const QString& caption) {
  const QKeySequence k = QKeySequence::mnemonic(caption);
  return k.isEmpty() ? 0 : (k[0].toCombined() & ~Qt::KeyboardModifierMask);
}

// One set of controls in which every mnemonic must be unique, and what it was found on.
struct Scope {
  QString name;
  QMap<int, QStringList> keys;
  QStringList without;  // controls that should have a mnemonic and have none
  void add(const QString& what, const QString& caption, bool needed = true) {
    if (const int key = MnemonicKey(caption))
      keys[key] << what + " \"" + caption + "\"";
    else if (needed)
      without << what + " \"" + caption + "\"";
  }
  void addShortcut(const QString& what, const QKeySequence& shortcut) {
    if (shortcut.isEmpty() || !(shortcut[0].keyboardModifiers() & Qt::AltModifier)) {
      without << what;
      return;
    }
    keys[shortcut[0].key()] << what;
  }
  QStringList Faults() const {
    QStringList faults;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
      if (it.value().size() > 1) faults << name + ": " + it.value().join(" / ");
    for (const QString& w : without) faults << name + ": no mnemonic on " + w;
    return faults;
  }
};

QStringList MenuFaults(QMenuBar* bar) {
  Scope titles{"menu bar"};
  QStringList faults;
  for (QAction* a : bar->actions()) {
    titles.add(a->objectName().isEmpty() ? a->menu()->objectName() : a->objectName(), a->text());
    if (!a->menu()) continue;
    Scope items{a->menu()->objectName()};
    for (QAction* item : a->menu()->actions())
      if (!item->isSeparator()) items.add(item->objectName(), item->text());
    faults << items.Faults();
  }
  return faults << titles.Faults();
}

// The page a control belongs to: the page of a tab widget or of the wizard, or none (the dialog's
// own buttons and tabs, which share their keys with every page).
QWidget* PageOf(QWidget* w, QWidget* window) {
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
    if (qobject_cast<QStackedWidget*>(p->parentWidget())) return p;
    if (p->objectName().startsWith("Panel") && qobject_cast<QDialog*>(p->parentWidget())) return p;
  }
  return nullptr;
}

// Mnemonics of buttons, check boxes, tabs and the labels that lead to a control, per page.
QStringList DialogFaults(QWidget* window) {
  const QString name = window->objectName();
  QMap<QWidget*, Scope> pages;
  Scope common{name};
  const auto scopeOf = [&](QWidget* w) -> Scope& {
    QWidget* page = PageOf(w, window);
    if (!page) return common;
    Scope& s = pages[page];
    s.name = name + "/" + page->objectName();
    return s;
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      if (!tabs->isVisibleTo(window)) continue;  // the wizard keeps its pages in a hidden one
      for (int i = 0; i < tabs->count(); ++i) common.add(w->objectName() + " tab", tabs->tabText(i));
    } else if (qobject_cast<QRadioButton*>(w)) {
      continue;  // the language list: one group, moved through with the arrow keys
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QToolButton*>(w)) {
      if (b->text().isEmpty()) continue;  // a tick whose caption is a label of its own
      scopeOf(w).addShortcut(w->objectName() + " \"" + b->text() + "\"", b->shortcut());
    } else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) {
      // A long explanation that points at its list needs no key of its own.
      scopeOf(w).add(w->objectName(), l->text(), l->text().size() < 60);
    }
  }
  QStringList faults = common.Faults();
  for (const Scope& page : pages) {
    Scope merged = page;
    for (auto it = common.keys.cbegin(); it != common.keys.cend(); ++it) merged.keys[it.key()] << it.value();
    merged.without.clear();
    faults << page.Faults() << merged.Faults();
  }
  faults.removeDuplicates();
  return faults;
}

TEST_F(KeyboardTest, EveryMenuAndDialogHasMnemonicsWithoutClashesInEveryLanguage) {
  SetCatalogueLocation(kCatalogues, "Sorvane");
  for (const QString code : {"es", "en", "ca"}) {
    SCOPED_TRACE(code.toStdString());
    SetDefaultLang(code);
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
    AnswerNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      for (QAbstractButton* b : box->buttons()) shortcuts << b->shortcut().toString();
      box->buttons().first()->click();
    });
    ShowLiveMessageBox(main, QMessageBox::Warning, "Sorvane", "?", {rsOK, rsExit, rsDoNotShowAgain}, 0);
    ASSERT_EQ(shortcuts.size(), 3);
    for (const QString& s : shortcuts) EXPECT_TRUE(s.startsWith("Alt+")) << s.toStdString();
    EXPECT_EQ(QSet<QString>(shortcuts.begin(), shortcuts.end()).size(), 3)
        << shortcuts.join(' ').toStdString();
  }
}

}  // namespace
