// The language list of both programs: building, relabelling, and a click that applies a language.
#include "widgets/languagelist.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "buildsettings.h"
#include "common/i18n.h"
#include "support/keyboardwalk.h"
#include "support/tempenv.h"
#include "widgets/tag.h"

namespace {

// A window that re-translates itself the way every window of the programs does.
class ProbeWindow : public QLabel {
 public:
  // The first text is set here because a LanguageChange event only comes with a later switch. The
  // base constructor alone would leave the label empty.
  ProbeWindow() { Retranslate(); }

 protected:
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::LanguageChange) Retranslate();
    QLabel::changeEvent(e);
  }

 private:
  void Retranslate() { setText(QCoreApplication::translate("unitmain", "A la espera")); }
};

// The entry with the empty msgid is the header of a PO file, and the blank line ends it so that
// the pairs start as entries of their own. Each catalogue here declares the same "xx", so en, ca
// and fr differ only in file name and translations.
QByteArray Catalogue(const QByteArray& pairs) { return "msgid \"\"\nmsgstr \"Language: xx\\n\"\n\n" + pairs; }

// The list under test lives in globals, LanguagesScrollBox and LangRadioButtons, and the language
// in effect is global too. Each test therefore starts from freshly written catalogues and Spanish,
// and hands the globals back empty.
class LanguageList : public TempEnvTest {
 protected:
  void SetUp() override {
    const QString dir = env.Path("languages");
    TempEnv::WriteFile(dir + "/Prog.en.po", Catalogue("msgid \"A la espera\"\nmsgstr \"Idle\"\n\n"
                                                      "msgid \"Inglés\"\nmsgstr \"English\"\n\n"
                                                      "msgid \"Catalán\"\nmsgstr \"Catalan\"\n\n"
                                                      "msgid \"Ninguno\"\nmsgstr \"None\"\n\n"
                                                      "msgid \"Traducido por\"\nmsgstr \"Translated by\"\n"));
    TempEnv::WriteFile(dir + "/Prog.ca.po", Catalogue("msgid \"A la espera\"\nmsgstr \"En espera\"\n\n"
                                                      "msgid \"Traducido por\"\nmsgstr \"Traduït per\"\n"));
    // French has a catalogue but no button: the tests below still expect four buttons, which lets
    // one of them start in a language that the list does not offer.
    TempEnv::WriteFile(dir + "/Prog.fr.po", Catalogue("msgid \"A la espera\"\nmsgstr \"Inactif\"\n"));
    SetCatalogueLocation(dir, "Prog");
    // LANG has to be set before the automatic choice is made, or the language of the machine
    // running the tests would decide the outcome.
    env.SetEnv("LANG", "C");
    ApplyAutomaticLanguage({"prog"});  // Spanish at start
    InitializeI18N();
  }
  void TearDown() override {
    SetDefaultLang("es");
    // The boxes are locals of the tests and are gone by now, so the next test must not find a
    // pointer to one of them.
    LanguagesScrollBox = nullptr;
    LangRadioButtons.clear();
  }

  static QStringList Texts() {
    QStringList out;
    // An entry whose button no longer exists reads "<gone>", so that a comparison of the texts
    // fails with a readable difference instead of dereferencing null.
    for (const auto& b : LangRadioButtons) out << (b ? b->text() : QStringLiteral("<gone>"));
    return out;
  }
  // Gives the index of the first checked button, or -1 when none is checked or the list is empty.
  static int Checked() {
    for (int i = 0; i < LangRadioButtons.size(); ++i)
      if (LangRadioButtons[i] && LangRadioButtons[i]->isChecked()) return i;
    return -1;
  }
  static void Click(int i) { LangRadioButtons[i]->click(); }  // as a mouse click or the space bar
};

const QString kTranslator = QStringLiteral(SORVANE_TRANSLATOR_NAME);

TEST_F(LanguageList, BuildsOneButtonPerLanguageWithTheCurrentOneChecked) {
  QScrollArea box;
  ListLanguages(&box);
  // A tag of -1 on the box means that no choice has been made in it since it was filled; a click
  // replaces it with the index of the button.
  EXPECT_EQ(GetTag(&box), -1);
  ASSERT_EQ(LangRadioButtons.size(), 4);
  // Named as Sorvane's settings name them; "no fixed language" reads in the language in effect.
  EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Español"), QStringLiteral("English (Inglés)"),
                                  QStringLiteral("Català (Catalán)"), "Ninguno"}));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    QRadioButton* b = LangRadioButtons[i];
    // The rows are 28 apart from a margin of 16, so the buttons sit at y = 16, 44, 72 and 100.
    EXPECT_EQ(b->pos(), QPoint(16, 16 + 28 * i));
    EXPECT_EQ(GetTag(b), i);
    EXPECT_EQ(b->toolTip(), QStringLiteral("Traducido por: ") + kTranslator);
    EXPECT_EQ(b->accessibleName(), b->text());
    EXPECT_TRUE(box.isAncestorOf(b));
  }
  EXPECT_EQ(Checked(), 0);
  EXPECT_EQ(GetDefaultLang(), "es") << "building the list applies nothing";
}

TEST_F(LanguageList, AClickAppliesTheLanguageToOpenWindowsAndKeepsTheStartUpNames) {
  ProbeWindow window;
  window.show();
  QScrollArea box;
  box.show();
  ListLanguages(&box);
  // Kept to compare addresses after the switch: equal texts alone would not tell a relabelled
  // button from a new one.
  QRadioButton* const english = LangRadioButtons[1];

  Click(1);
  EXPECT_EQ(GetDefaultLang(), "en");
  EXPECT_EQ(window.text(), "Idle") << "re-translated before the click returns";
  EXPECT_EQ(GetTag(&box), 1);
  EXPECT_EQ(Checked(), 1);
  EXPECT_EQ(LangRadioButtons[1], english) << "relabelled, not rebuilt";
  // Only the last name changes, from "Ninguno" to "None". The names of the languages stay as they
  // were when the list was built, although the English catalogue does translate "Inglés" and
  // "Catalán".
  EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Español"), QStringLiteral("English (Inglés)"),
                                  QStringLiteral("Català (Catalán)"), "None"}));
  EXPECT_EQ(LangRadioButtons[2]->toolTip(), "Translated by: " + kTranslator);

  Click(2);
  EXPECT_EQ(GetDefaultLang(), "ca");
  EXPECT_EQ(window.text(), "En espera");
  EXPECT_EQ(GetTag(&box), 2);
  EXPECT_EQ(LangRadioButtons[0]->toolTip(), QStringLiteral("Traduït per: ") + kTranslator);

  Click(3);  // "None": back to the automatic choice of start, Spanish here
  EXPECT_EQ(GetDefaultLang(), "es");
  EXPECT_EQ(window.text(), "A la espera");
  EXPECT_EQ(GetTag(&box), 3);
}

TEST_F(LanguageList, ASwitchMadeElsewhereTurnsTheHintsAndKeepsTheChoice) {
  QScrollArea box;
  box.show();
  ListLanguages(&box);
  Click(2);
  ASSERT_EQ(GetTag(&box), 2);
  SetDefaultLang("en");  // e.g. from another window while this list is open
  EXPECT_EQ(LangRadioButtons[0]->toolTip(), "Translated by: " + kTranslator);
  EXPECT_EQ(LangRadioButtons[1]->text(), QStringLiteral("English (Inglés)"));
  // The language in effect is now English while the tag and the check stay on 2, so neither of
  // them can be read as the current language.
  EXPECT_EQ(GetTag(&box), 2);
  EXPECT_EQ(Checked(), 2) << "the check is the user's, not recomputed";
}

TEST_F(LanguageList, ClickingTheCheckedButtonChangesNothing) {
  // Set before the list is built, so that button 1 starts out checked and the click on it is no
  // change of choice.
  SetDefaultLang("en");
  QScrollArea box;
  box.show();
  ListLanguages(&box);
  ASSERT_EQ(Checked(), 1);
  Click(1);
  // The tag is what shows that the click was not taken as a choice; the language would be "en"
  // either way.
  EXPECT_EQ(GetTag(&box), -1);
  EXPECT_EQ(GetDefaultLang(), "en");
  EXPECT_EQ(Checked(), 1);
}

// The buttons are made after the rest of the window, yet Tab reaches them right after their box,
// on the language in use only, as it reaches one choice of any group of radio buttons.
TEST_F(LanguageList, TabGoesFromBeforeTheBoxToTheLanguageInUseAndOnToWhatFollows) {
  SetDefaultLang("en");
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  for (const char* name : {"before", "box", "after"}) {
    QWidget* w =
        name == QLatin1String("box") ? static_cast<QWidget*>(new QScrollArea) : new QPushButton(name);
    w->setObjectName(name);
    layout->addWidget(w);
  }
  ListLanguages(window.findChild<QScrollArea*>("box"));
  ShowActive(&window);
  window.findChild<QWidget*>("before")->setFocus();
  QStringList walked;
  for (QWidget* w : WalkTab(&window)) walked << w->objectName();
  // The box is no stop of its own: its buttons are.
  EXPECT_EQ(walked.join(' ').toStdString(), "RadioButtonLanguage1 after before");
  EXPECT_EQ(window.findChild<QWidget*>("box")->focusPolicy(), Qt::NoFocus);
}

TEST_F(LanguageList, AStartUpLanguageWithoutAnEntryChecksNoButton) {
  env.SetEnv("LANG", "fr_FR.UTF-8");
  // SetUp has already chosen Spanish under LANG=C, so the choice has to be made again for the new
  // value to count.
  ApplyAutomaticLanguage({"prog"});
  ASSERT_EQ(GetDefaultLang(), "fr");
  InitializeI18N();
  QScrollArea box;
  ListLanguages(&box);
  EXPECT_EQ(LangRadioButtons.size(), 4);
  EXPECT_EQ(Checked(), -1);
}

TEST_F(LanguageList, RefillingTheSameBoxKeepsTheButtonsAndTheirStateAndResetsTheTag) {
  QScrollArea box;
  box.show();
  ListLanguages(&box);
  Click(1);
  ASSERT_EQ(GetTag(&box), 1);
  // A copy of the list, so that the comparison below still has the first set of buttons if the
  // refill replaces the entries.
  const auto before = LangRadioButtons;
  ListLanguages(&box);
  EXPECT_EQ(GetTag(&box), -1);
  EXPECT_EQ(LangRadioButtons, before);
  EXPECT_EQ(Checked(), 1);
  // Counting the children of the box also finds buttons that were added to it without being
  // entered in LangRadioButtons.
  EXPECT_EQ(box.widget()->findChildren<QRadioButton*>().size(), 4) << "no second set of buttons";
}

TEST_F(LanguageList, ANewBoxAfterTheFirstWasDestroyedGetsACompleteWorkingList) {
  {
    // The inner block destroys the box together with its buttons while the globals still hold the
    // entries made for it, which is the state the second call has to cope with.
    QScrollArea first;
    ListLanguages(&first);
    SetDefaultLang("en");
  }
  QScrollArea second;
  second.show();
  ListLanguages(&second);
  ASSERT_EQ(LangRadioButtons.size(), 4);
  for (const auto& b : LangRadioButtons) {
    ASSERT_TRUE(b);
    EXPECT_TRUE(second.isAncestorOf(b));
  }
  EXPECT_EQ(Checked(), 1) << "the check follows the language now in effect";
  EXPECT_EQ(GetTag(&second), -1);
  Click(2);
  EXPECT_EQ(GetDefaultLang(), "ca");
  EXPECT_EQ(GetTag(&second), 2);
}

}  // namespace
