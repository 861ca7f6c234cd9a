// The language page of the settings dialog: a click applies a language at once, OK stores it,
// Cancel keeps it applied for the run without storing it.
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <functional>

#include "app/unitconfig.h"
#include "common/i18n.h"
#include "support/tempenv.h"
#include "ui_unitconfig.h"
#include "widgets/languagelist.h"
#include "widgets/tag.h"

namespace {

// Runs the settings dialog modally over two small catalogues written on the spot and checks what
// each way of closing it leaves behind. Catalogue produces the three messages the tests look at;
// its arguments go in unescaped, so they must hold no quotes or backslashes. Run queues the user's
// actions, then lets DoConfigDialog block while they are carried out. The tests compare the
// language in effect, the stored config.Language and the number of saves.
QByteArray Catalogue(const char* settings, const char* cloud, const char* system) {
  return QByteArray("msgid \"Configuración\"\nmsgstr \"") + settings + "\"\n\nmsgid \"&Nube\"\nmsgstr \"" +
         cloud + "\"\n\nmsgid \"Según el sistema\"\nmsgstr \"" + system + "\"\n";
}

class LanguagePageTest : public TempEnvTest {
 protected:
  // The catalogues are written before their folder is announced, and LANG is fixed before the
  // automatic language is applied, so the machine's own locale cannot decide the starting
  // language.
  void SetUp() override {
    TempEnv::WriteFile(env.Path("languages/Sorvane.en.po"), Catalogue("Settings", "C&loud", "Same as the system"));
    TempEnv::WriteFile(env.Path("languages/Sorvane.ca.po"), Catalogue("Configuració", "&Núvol", "Segons el sistema"));
    SetCatalogueLocation(env.Path("languages"), "Sorvane");
    env.SetEnv("LANG", "C");
    ApplyAutomaticLanguage({"Sorvane"});
    InitializeI18N();
    config.CloudFolder = "/srv/cloud";
    config.Language = "es";
  }
  // The language in effect outlives the fixture; a test ending in Catalan would otherwise hand it
  // to the next one.
  void TearDown() override { SetDefaultLang("es"); }

  // Opens the dialog as the program does and lets user act on it; user must close it.
  void Run(const std::function<void(TFormConfig&)>& user, bool languagePage = true) {
    bool acted = false;
    // Must be queued before DoConfigDialog, which does not return until the dialog closes: it is
    // the dialog's own event loop that fires this timer.
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<TFormConfig*>(QApplication::activeModalWidget());
      if (!form) return;
      acted = true;
      user(*form);
    });
    // The callback writes no file: it counts the save, clears Modified and reports success.
    DoConfigDialog(nullptr, config, languagePage, [&] {
      ++saves;
      config.Modified = false;
      return true;
    });
    // Tests that expect no change, such as saves staying 0, would otherwise pass without any
    // dialog.
    ASSERT_TRUE(acted) << "the dialog never came up modally";
  }

  // The language buttons of this dialog, in the order of Languages.
  static QList<QRadioButton*> Buttons(TFormConfig& f) {
    // LangRadioButtons is global, so empty entries and buttons outside this dialog's ScrollBox are
    // left out. The tests rely on the order: 0 Spanish, 1 English, 2 Catalan, 3 the automatic
    // choice.
    QList<QRadioButton*> out;
    for (const auto& b : LangRadioButtons)
      if (b && f.form()->ScrollBox->isAncestorOf(b)) out << b;
    return out;
  }

  // Kept between calls of Run, so a second dialog in one test starts from what the first one
  // stored.
  RConfig config;
  int saves = 0;
};

TEST_F(LanguagePageTest, AClickedLanguageTranslatesTheDialogAtOnceAndOkStoresIt) {
  Run([](TFormConfig& f) {
    ASSERT_EQ(Buttons(f).size(), 4);
    EXPECT_TRUE(Buttons(f)[0]->isChecked());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Configuración"));
    Buttons(f)[1]->click();
    EXPECT_EQ(f.windowTitle(), "Settings");
    // The mnemonic moves with the translation: &Nube becomes C&loud.
    EXPECT_EQ(f.form()->PageControl->tabText(0), "C&loud");
    f.form()->BitBtnOk->click();
  });
  EXPECT_EQ(config.Language, "en");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(GetDefaultLang(), "en");
}

TEST_F(LanguagePageTest, ALanguageClickedThenCancelledStaysAppliedButIsNotStored) {
  Run([](TFormConfig& f) {
    Buttons(f)[2]->click();
    f.form()->BitBtnCancel->click();
  });
  EXPECT_EQ(GetDefaultLang(), "ca");
  EXPECT_EQ(config.Language, "es");
  EXPECT_EQ(saves, 0);
}

TEST_F(LanguagePageTest, ConfirmingOtherChangesWithoutALanguageClickKeepsTheStoredLanguage) {
  config.Language = "en";  // stored, while the interface is Spanish (e.g. chosen by --lang)
  Run(
      [](TFormConfig& f) {
        // The tag is -1 as long as no other language has been chosen; OK then saves the new folder
        // and leaves config.Language alone.
        EXPECT_EQ(GetTag(f.form()->ScrollBox), -1);
        f.form()->LabeledEditCloudFolder->setText("/srv/other");
        f.form()->BitBtnOk->click();
      },
      false);
  EXPECT_EQ(config.CloudFolder, "/srv/other");
  EXPECT_EQ(config.Language, "en");
  EXPECT_EQ(saves, 1);
}

// A click on the button already checked keeps the tag at -1, so OK finds nothing to save.
TEST_F(LanguagePageTest, ClickingTheLanguageInEffectChangesNothing) {
  Run([](TFormConfig& f) {
    Buttons(f)[0]->click();
    EXPECT_EQ(GetTag(f.form()->ScrollBox), -1);
    f.form()->BitBtnOk->click();
  });
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(config.Language, "es");
}

// The button table is shared between dialogs, so the second one must fill it with four buttons of
// its own and check the one for English.
TEST_F(LanguagePageTest, ReopeningTheDialogGivesACompleteWorkingList) {
  Run([](TFormConfig& f) {
    Buttons(f)[1]->click();
    f.form()->BitBtnOk->click();
  });
  ASSERT_EQ(GetDefaultLang(), "en");
  Run([](TFormConfig& f) {
    const auto buttons = Buttons(f);
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_TRUE(buttons[1]->isChecked()) << "the language now in effect";
    EXPECT_EQ(f.windowTitle(), "Settings") << "opened in the language in effect";
    buttons[2]->click();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Configuració"));
    f.form()->BitBtnOk->click();
  });
  EXPECT_EQ(config.Language, "ca");
}

// Each language by its own name, the automatic choice in the words of the language in effect;
// a click on either still stores the same code.
TEST_F(LanguagePageTest, LanguagesAreNamedInThemselvesAndStoreTheirCodes) {
  // The rows share one config and run in sequence, each click choosing something other than what
  // the row before left.
  const struct {
    int click;
    const char* code;  // stored on OK
    const char* system;
  } cases[] = {{3, "", "Según el sistema"}, {1, "en", "Same as the system"}, {2, "ca", "Segons el sistema"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Run([&](TFormConfig& f) {
      Buttons(f)[c.click]->click();
      // Read after the click: the fourth text must already be in the new language while the first
      // three stay as they were.
      QStringList texts;
      for (QRadioButton* b : Buttons(f)) texts << b->text();
      EXPECT_EQ(texts, (QStringList{QStringLiteral("Español"), "English", QStringLiteral("Català"), c.system}));
      EXPECT_EQ(Buttons(f)[3]->accessibleName(), c.system);
      f.form()->BitBtnOk->click();
    });
    EXPECT_EQ(config.Language, c.code);
  }
}

// LANG changes after SetUp, so the label must reflect the system at the time each dialog opens.
// German has no catalogue here and still gets its name.
TEST_F(LanguagePageTest, NamesTheSystemsLanguageInItself) {
  const struct {
    const char* lang;
    QString name;
  } cases[] = {{"ca_ES.UTF-8", QStringLiteral("Català")}, {"de_DE.UTF-8", "Deutsch"}};
  for (const auto& c : cases) {
    env.SetEnv("LANG", c.lang);
    Run([&](TFormConfig& f) {
      EXPECT_EQ(f.form()->Label5->text(), "Idioma del sistema: " + c.name);
      f.form()->BitBtnCancel->click();
    });
  }
}

}  // namespace
