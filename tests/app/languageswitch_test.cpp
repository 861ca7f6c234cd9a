// Sorvane's windows in the shipped catalogues: the stored language applied at start, no text left
// in Spanish after a switch, and every open window (message box included) switched at once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include "app/unitabout.h"
#include "app/unitaddgame.h"
#include "app/unitconfig.h"
#include "app/unitgametemplates.h"
#include "app/unitmain.h"
#include "app/unitmanagegames.h"
#include "app/unitsplash.h"
#include "common/constants.h"
#include "common/i18n.h"
#include "common/poreader.h"
#include "engine/userprompts.h"
#include "support/qtowntexts.h"
#include "support/tempenv.h"
#include "ui_unitconfig.h"
#include "ui_unitmain.h"
#include "widgets/guardedapplication.h"
#include "widgets/languagelist.h"
#include "widgets/shutdown.h"

namespace {

const QString kCatalogues = QStringLiteral(SORVANE_SOURCE_DIR "/languages");

// Every text a user sees or hears in a window, keyed by where it stands, so that the same window
// can be compared in two languages.
QMap<QString, QString> VisibleTexts(QWidget* window) {
  QMap<QString, QString> out;
  const auto add = [&out](const QObject* o, const char* what, const QString& text) {
    if (!text.isEmpty()) out.insert(o->objectName() + "." + what, text);
  };
  add(window, "title", window->windowTitle());
  QList<QObject*> all{window};
  for (QObject* o : window->findChildren<QObject*>()) all << o;
  for (QObject* o : all) {
    if (o->objectName().isEmpty()) continue;  // Qt's own inner parts
    if (auto* l = qobject_cast<QLabel*>(o)) add(o, "text", l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(o)) add(o, "text", b->text());
    if (auto* g = qobject_cast<QGroupBox*>(o)) add(o, "title", g->title());
    if (auto* m = qobject_cast<QMenu*>(o)) add(o, "title", m->title());
    if (auto* a = qobject_cast<QAction*>(o)) add(o, "text", a->text());
    if (auto* t = qobject_cast<QTabWidget*>(o))
      for (int i = 0; i < t->count(); ++i)
        add(o, QByteArray("tab" + QByteArray::number(i)).constData(), t->tabText(i));
    if (auto* w = qobject_cast<QWidget*>(o)) {
      add(o, "tooltip", w->toolTip());
      add(o, "accessibleName", w->accessibleName());
    }
  }
  return out;
}

// The Spanish texts that a catalogue deliberately leaves as they are ("Google Drive", "...").
QSet<QString> SameInTranslation(const QString& code) {
  QSet<QString> same;
  const auto catalogue = ReadPoFile(kCatalogues + "/Sorvane." + code + ".po");
  if (catalogue)
    for (const PoEntry& e : catalogue->entries)
      if (e.msgstr.value(0) == e.msgid) same << e.msgid << QString(e.msgid).remove('&');  // also as a name
  return same;
}

// Texts that are not words of the interface, or that stay as they are by design.
bool NotInterfaceText(const QString& where, const QString& text) {
  static const QStringList exempt{
      "LabelDebug.text",                  // the command-line switch's own name
      "LabelIntervalRange.text",          // "(de 10 a 3600 s)" reads the same in Catalan
      "ScrollLeftButton.accessibleName",  // Qt's tab bar names its arrows once, when created
      "ScrollRightButton.accessibleName"};
  if (exempt.contains(where)) return true;
  // The languages are named in themselves, the same in every language.
  if (where.startsWith("RadioButtonLanguage") && !where.endsWith(".tooltip")) return true;
  // Names of products, ours and the sync services', read the same in every language.
  static const QStringList names{MakerName, ProgramName, "Google Drive", "Dropbox", "MEGA"};
  if (names.contains(QString(text).remove('&').trimmed())) return true;
  bool letters = false;
  for (QChar c : text) letters = letters || c.isLetter();
  return !letters || text.contains("://") || text.startsWith("www.") || text.contains('@');
}

// Texts of window that stayed in Spanish after switching from Spanish to code.
QStringList LeftInSpanish(QWidget* window, const QMap<QString, QString>& spanish, const QString& code) {
  const QSet<QString> same = SameInTranslation(code);
  QStringList left;
  const auto now = VisibleTexts(window);
  for (auto it = now.cbegin(); it != now.cend(); ++it) {
    const QString before = spanish.value(it.key());
    if (before != it.value() || NotInterfaceText(it.key(), before)) continue;
    QString bare = before;
    bare.remove('&');
    if (same.contains(before) || same.contains(bare)) continue;
    left << it.key() + " = \"" + before + "\"";
  }
  return left;
}

class LanguageSwitchTest : public TempEnvTest {
 protected:
  void SetUp() override {
    Shutdown::ResetForTests();
    // The about box reports the licence file missing beside the test program.
    GuardedApplication::SetErrorReporter([](const QString&) {});
    SetCatalogueLocation(kCatalogues, "Sorvane");
    env.SetEnv("LANG", "C");
    ApplyAutomaticLanguage({});
    QDir().mkpath(env.Path("cloud"));
  }
  void TearDown() override {
    delete form;
    Shutdown::ResetForTests();
    GuardedApplication::SetErrorReporter({});
    SetDefaultLang("es");
  }
  void WriteIni(const QString& language) {
    TempEnv::WriteFile(env.Work() + "/Sorvane.ini",
                       QStringLiteral("[Cloud]\nFolder=%1\n[Misc]\nDevVerWarning=0\nLanguage=%2\n")
                           .arg(env.Path("cloud"), language)
                           .toUtf8());
  }
  QPointer<TFormMain> form;
};

TEST_F(LanguageSwitchTest, TheStoredLanguageIsAppliedAtStartUp) {
  struct Case {
    QString stored;
    QString code;
    QString mainMenu;
  };
  const Case cases[] = {{"en", "en", "&Main"}, {"ca", "ca", "&Principal"}, {"", "es", "&Principal"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    ApplyAutomaticLanguage({});
    WriteIni(c.stored);
    form = new TFormMain({"/IgnoreBadExePath"});
    EXPECT_EQ(GetDefaultLang(), c.code);
    EXPECT_EQ(form->form()->MenuItemMain->title(), c.mainMenu);
    delete form;
  }
  WriteIni("ca");
  form = new TFormMain({"/IgnoreBadExePath"});
  EXPECT_EQ(form->form()->MenuItemStart->text(), "&Inicia el funcionament");
  EXPECT_EQ(Languages[2].Translated, QStringLiteral("Catalán")) << "the table is built before the switch";
}

TEST_F(LanguageSwitchTest, NoTextOfAnyWindowStaysInSpanish) {
  WriteIni("");
  form = new TFormMain({"/IgnoreBadExePath"});
  RConfig config;
  TFormConfig settings(config, form);
  config.AutoUpdateEnabled = false;
  TFormAbout about(form);
  TFormSplash splash;
  TFormAddGame addGame(form);
  TFormManageGames manageGames(form->State, {}, form);
  TFormGameTemplates templates(form->SQLite3Conn, form);
  const QList<QWidget*> windows{form, &settings, &about, &splash, &addGame, &manageGames, &templates};
  QList<QMap<QString, QString>> spanish;
  for (QWidget* w : windows) spanish << VisibleTexts(w);

  for (const QString code : {"en", "ca"}) {
    SCOPED_TRACE(code.toStdString());
    SetDefaultLang(code);
    ASSERT_EQ(GetDefaultLang(), code);
    for (int i = 0; i < windows.size(); ++i) {
      SCOPED_TRACE(windows[i]->metaObject()->className());
      const QStringList left = LeftInSpanish(windows[i], spanish[i], code);
      EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();
    }
  }
}

TEST_F(LanguageSwitchTest, OpenSettingsMainWindowAndMessageBoxSwitchTogether) {
  WriteIni("");
  form = new TFormMain({"/IgnoreBadExePath"});
  bool boxSeen = false, dialogSeen = false;
  QString boxButton, boxButtonCa, dialogTitle, dialogTitleCa, mainMenu, mainMenuCa;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TFormConfig*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    dialogSeen = true;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      boxSeen = true;
      SetDefaultLang("en");  // as a click in a language list would
      boxButton = box->buttons().value(0)->text();
      dialogTitle = dialog->windowTitle();
      mainMenu = form->form()->MenuItemMain->title();
      box->buttons().value(0)->click();
    });
    form->Prompts().ShowMessage("Sorvane", "Texto", TMsgKind::Information);
    // Back in the dialog: a click on its language list switches everything again.
    for (const auto& b : LangRadioButtons)
      if (b && dialog->isAncestorOf(b) && b->text().startsWith(QStringLiteral("Català"))) b->click();
    dialogTitleCa = dialog->windowTitle();
    mainMenuCa = form->form()->MenuItemMain->title();
    dialog->form()->BitBtnCancel->click();
  });
  form->form()->MenuItemLanguage->trigger();
  ASSERT_TRUE(dialogSeen);
  ASSERT_TRUE(boxSeen);
  EXPECT_EQ(boxButton, "&OK");
  EXPECT_EQ(dialogTitle, "Settings");
  EXPECT_EQ(mainMenu, "&Main");
  EXPECT_EQ(dialogTitleCa, QStringLiteral("Configuració"));
  EXPECT_EQ(mainMenuCa, "&Principal");
  EXPECT_EQ(form->form()->MenuItemStop->text(), "&Atura el funcionament");
  EXPECT_EQ(GetDefaultLang(), "ca");
  EXPECT_EQ(form->State.Config.Language, "") << "cancelled: applied for the run, not stored";
}

TEST_F(LanguageSwitchTest, SplashAndAboutOpenInTheLanguageInEffect) {
  SetDefaultLang("ca");
  TFormSplash splash;
  TFormAbout about;
  EXPECT_EQ(about.windowTitle(), "Quant a Sorvane");
  SetDefaultLang("en");
  TFormAbout later;
  EXPECT_EQ(later.windowTitle(), "About Sorvane");
}

}  // namespace

TEST_F(LanguageSwitchTest, QtsOwnButtonsFollowTheLanguageToo) { ExpectQtsOwnButtonsFollowTheLanguage(); }
