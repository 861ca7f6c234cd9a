// SorvaneSetup with the keyboard alone: on every page that a mode reaches, the keyboard starts on
// the forward button or where the page asks for input, and Tab goes round every control in reading
// order; no two mnemonics of a page share a key and every button and tick has one, in each shipped
// language; Enter goes forward, and Escape leaves only where leaving loses nothing.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>

#include "installer/setupstrings.h"
#include "setupfixture.h"
#include "support/eventloop.h"
#include "support/keyboardwalk.h"
#include "support/modalanswer.h"

namespace {

// The window's rectangle of w.
QRect Area(QWidget* w, QWidget* window) { return {w->mapTo(window, QPoint(0, 0)), w->size()}; }

// Whether b comes after a when the page is read: inside it (a list's entries after the list),
// below it, or beside it to the right.
bool ReadsAfter(QWidget* a, QWidget* b, QWidget* window) {
  const QRect ra = Area(a, window), rb = Area(b, window);
  if (ra.contains(rb) || rb.top() > ra.bottom()) return true;
  return rb.top() <= ra.bottom() && rb.bottom() >= ra.top() && rb.left() > ra.right();
}

// Whether w is something a keyboard user must be able to reach: a button or tick (of a group of
// radio buttons the checked one), a text field, or a link.
bool NeedsTheKeyboard(QWidget* w) {
  if (auto* r = qobject_cast<QRadioButton*>(w); r && r->autoExclusive() && !r->isChecked()) return false;
  if (auto* l = qobject_cast<QLabel*>(w)) return l->textInteractionFlags() & Qt::LinksAccessibleByKeyboard;
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

// Presses key, with modifiers, on whatever has the keyboard.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
  QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

// Presses the Alt key of a caption's mnemonic. A button so pressed clicks itself a moment later,
// as it shows itself pressed in between.
void PressMnemonicOf(const QString& caption) {
  const int key = MnemonicKey(caption);
  ASSERT_NE(key, 0) << caption.toStdString();
  Press(key, Qt::AltModifier);
}

}  // namespace

class SetupKeyboardTest : public SetupTest {
 protected:
  void OpenActive(const QStringList& args = {}) {
    Open(args);
    ShowActive(window.get());
  }

  // The keyboard starts on start, and Tab goes round every control of the page in the order they
  // are read.
  void ExpectPageWorksWithKeyboard(const QString& where, QWidget* start) {
    SCOPED_TRACE(where.toStdString());
    QStringList untabbable;
    for (QWidget* w : Page()->findChildren<QWidget*>())
      if (w->isVisibleTo(window.get()) && w->isEnabled() && NeedsTheKeyboard(w) &&
          !(w->focusPolicy() & Qt::TabFocus))
        untabbable << w->objectName();
    EXPECT_EQ(untabbable.join(' ').toStdString(), "") << "left out of the Tab order";
    ASSERT_NE(QApplication::focusWidget(), nullptr) << "nothing has the keyboard";
    EXPECT_EQ(Control(QApplication::focusWidget(), window.get()), start)
        << "the keyboard starts on " << QApplication::focusWidget()->objectName().toStdString();
    QList<QWidget*> walked;
    ExpectTabReachesEverything(window.get(), where, &walked);
    QStringList outOfOrder;
    for (qsizetype i = 0; i < walked.size(); ++i) {
      QWidget* next = walked[(i + 1) % walked.size()];
      if (!ReadsAfter(walked[i], next, window.get()))
        outOfOrder << walked[i]->objectName() + " -> " + next->objectName();
    }
    // Once round, the last control leads back to the first: one step against the reading order.
    EXPECT_LE(outOfOrder.size(), 1) << outOfOrder.join(", ").toStdString();
  }

  // The button of the language in use.
  QWidget* LanguageInUse() const {
    for (QRadioButton* b : ui()->ScrollBox->findChildren<QRadioButton*>())
      if (b->isChecked()) return b;
    return nullptr;
  }

};

TEST_F(SetupKeyboardTest, TabGoesRoundEveryPageOfEveryModeInEveryLanguage) {
  for (const QString code : {"es", "en", "ca"}) {
    SCOPED_TRACE(code.toStdString());
    SetDefaultLang(code);
    Shutdown::ResetForTests();
    // An installation through every page: custom, its folder and options, the result.
    OpenActive();
    ExpectPageWorksWithKeyboard("languages", LanguageInUse());
    ui()->ButtonWelcomeNext1->click();
    ExpectPageWorksWithKeyboard("welcome", ui()->ButtonWelcomeNext);
    ui()->CheckBoxCustomInstall->setChecked(true);
    ui()->ButtonWelcomeNext->click();
    ExpectPageWorksWithKeyboard("licence", ui()->MemoLicense);
    ui()->ButtonLicenseAgree->click();
    ExpectPageWorksWithKeyboard("installation folder", ui()->LabeledEditInstallPath);
    ui()->ButtonInstallPathNext->click();
    ExpectPageWorksWithKeyboard("options", ui()->CheckBoxProgramGroup);
    ui()->ButtonOptionsNext->click();
    ASSERT_EQ(Page(), ui()->TabSheetInstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
    ExpectPageWorksWithKeyboard("installed", ui()->ButtonFinish);

    // Its removal, and a second one that finds nothing installed.
    OpenActive({"/uninstall"});
    ExpectPageWorksWithKeyboard("languages, removal", LanguageInUse());
    ui()->ButtonWelcomeNext1->click();
    ExpectPageWorksWithKeyboard("removal", ui()->ButtonUninstall);
    ui()->ButtonUninstall->click();
    ASSERT_EQ(Page(), ui()->TabSheetUninstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
    ExpectPageWorksWithKeyboard("removed", ui()->ButtonFinish1);
    OpenActive({"/uninstall"});
    ASSERT_EQ(Page(), ui()->TabSheetError);
    ExpectPageWorksWithKeyboard("error, nothing to remove", ui()->ButtonFinishError);

    // An update that fails at a step.
    QFile::rename(env.Work() + "/License.txt", env.Work() + "/License.old");
    OpenActive({"/update"});
    ASSERT_TRUE(WaitFor([&] { return Page() == ui()->TabSheetError; }));
    ExpectPageWorksWithKeyboard("error, update", ui()->ButtonFinishError);
    QFile::rename(env.Work() + "/License.old", env.Work() + "/License.txt");
  }
}

// The languages switched with the window open, as the language page does.
TEST_F(SetupKeyboardTest, EveryButtonAndTickHasItsOwnMnemonicOnItsPageInEveryLanguage) {
  Open();
  for (const QString code : {"es", "en", "ca"}) {
    SCOPED_TRACE(code.toStdString());
    SetDefaultLang(code);
    EXPECT_EQ(DialogFaults(window.get()).join('\n').toStdString(), "");
  }
}

// From the first page to the end of a custom installation without the mouse.
TEST_F(SetupKeyboardTest, EnterGoesForwardThroughAnInstallationAndEscapeNeverAbortsIt) {
  OpenActive();
  Press(Qt::Key_Return);
  ASSERT_EQ(Page(), ui()->TabSheetWelcome);
  PressMnemonicOf(ui()->CheckBoxCustomInstall->text());
  EXPECT_TRUE(WaitFor([&] { return ui()->CheckBoxCustomInstall->isChecked(); }));
  Press(Qt::Key_Enter);  // the keypad's key too
  ASSERT_EQ(Page(), ui()->TabSheetLicense);
  Press(Qt::Key_Return);
  ASSERT_EQ(Page(), ui()->TabSheetInstallPath);
  // The keyboard starts in the folder box.
  QDir().mkpath(env.Path("apps"));
  QDir().mkpath(env.Home() + "/Desktop");
  Press(Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), env.Path("apps/Sorvane"));
  EXPECT_EQ(ui()->LabeledEditInstallPath->text(), env.Path("apps/Sorvane"));
  Press(Qt::Key_Return);
  ASSERT_EQ(Page(), ui()->TabSheetOptions);
  PressMnemonicOf(ui()->CheckBoxDesktopIcon->text());
  EXPECT_TRUE(WaitFor([&] { return ui()->CheckBoxDesktopIcon->isChecked(); }));

  // Escape on the way never leaves a page that has no way out, nor ends the program.
  for (QWidget* page : {ui()->TabSheetWelcome, ui()->TabSheetLicense, ui()->TabSheetInstallPath,
                        ui()->TabSheetOptions, ui()->TabSheetProgress, ui()->TabSheetInstalled}) {
    window->ChangeTab(page);
    Press(Qt::Key_Escape);
    EXPECT_EQ(Page(), page) << page->objectName().toStdString();
  }
  window->ChangeTab(ui()->TabSheetProgress);
  Press(Qt::Key_Return);
  EXPECT_EQ(Page(), ui()->TabSheetProgress) << "the progress page has nothing to press";
  EXPECT_FALSE(Shutdown::Pending());
  EXPECT_FALSE(QFileInfo::exists(env.Path("apps/Sorvane")));

  window->ChangeTab(ui()->TabSheetOptions);
  // Enter pressed twice: the second press waits while the steps run, and must not then finish the
  // result page unseen.
  QCoreApplication::postEvent(QApplication::focusWidget(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
  Press(Qt::Key_Return);
  ASSERT_EQ(Page(), ui()->TabSheetInstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Shutdown::Pending());
  EXPECT_TRUE(QFileInfo::exists(env.Path("apps/Sorvane/Sorvane")));
  EXPECT_TRUE(QFileInfo::exists(env.Home() + "/Desktop/Sorvane.desktop"));
  Press(Qt::Key_Return);
  EXPECT_TRUE(Shutdown::Pending());
  EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(env.Home() + "/sorvane-started"); }));
}

TEST_F(SetupKeyboardTest, EnterPressesTheFocusedButtonAndTheLicenceQuestionGoesBackOnEitherKey) {
  OpenActive();
  Press(Qt::Key_Return);
  ASSERT_EQ(Page(), ui()->TabSheetWelcome);
  ui()->ButtonWelcomeBack->setFocus();
  Press(Qt::Key_Return);
  ASSERT_EQ(Page(), ui()->TabSheetLanguages);
  Press(Qt::Key_Return);
  Press(Qt::Key_Return);
  ASSERT_EQ(Page(), ui()->TabSheetLicense);

  for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
    ShowActive(window.get());  // the headless platform gives the keyboard back to no window
    bool asked = false;
    AnswerNextModal([key, &asked](QWidget* box) {
      asked = true;
      QTest::keyClick(box, static_cast<Qt::Key>(key));
    });
    PressMnemonicOf(ui()->ButtonLicenseDontAgree->text());
    ASSERT_TRUE(WaitFor([&] { return asked && !QApplication::activeModalWidget(); })) << key;
    EXPECT_EQ(Page(), ui()->TabSheetLicense);
    EXPECT_FALSE(Shutdown::Pending()) << key;
  }
}

// Where the page's way out loses nothing (nothing chosen yet, or all done), Escape takes it.
TEST_F(SetupKeyboardTest, EscapeLeavesWhereNothingIsLost) {
  OpenActive();
  Press(Qt::Key_Escape);
  EXPECT_TRUE(Shutdown::Pending()) << "languages";

  RegisterInstallation(Opt());
  const QStringList before = Tree();
  Shutdown::ResetForTests();
  OpenActive({"/uninstall"});
  Press(Qt::Key_Return);
  ASSERT_EQ(Page(), ui()->TabSheetUninstall);
  Press(Qt::Key_Escape);
  EXPECT_TRUE(Shutdown::Pending()) << "removal";
  EXPECT_EQ(Tree(), before);

  for (QWidget* Ui::TFormMain::*page : {&Ui::TFormMain::TabSheetError, &Ui::TFormMain::TabSheetUninstalled}) {
    Shutdown::ResetForTests();
    OpenActive({"/uninstall"});
    window->ChangeTab(ui()->*page);
    Press(Qt::Key_Escape);
    EXPECT_TRUE(Shutdown::Pending()) << (ui()->*page)->objectName().toStdString();
  }
}
