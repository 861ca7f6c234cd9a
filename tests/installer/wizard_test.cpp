// The wizard: modes, pages, the page-switch guard, the language and licence pages, and the
// start-up checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include "buildsettings.h"
#include "installer/setupstrings.h"
#include "common/versiontools.h"
#include "platform/versionstamp.h"
#include "setupfixture.h"
#include "support/eventloop.h"
#include "support/modalanswer.h"
#include "support/qtowntexts.h"

TEST(InstallMode, OnlyTheWholeSwitchInAnyCaseCountsAndTheLastOneDecides) {
  const struct {
    QStringList args;
    TInstallMode mode;
  } cases[] = {
      {{}, imInstall},
      {{"/update"}, imUpdate},
      {{"/UPDATE"}, imUpdate},
      {{"/Update"}, imUpdate},
      {{"-update"}, imInstall},
      {{"update"}, imInstall},
      {{"/updates"}, imInstall},
      {{"/UnInstall"}, imUninstall},
      {{"/update", "/uninstall"}, imUninstall},
      {{"/uninstall", "/update"}, imUpdate},
      {{"--lang", "en", "/uninstall", "other"}, imUninstall},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InstallModeFromArguments(c.args), c.mode) << c.args.join(' ').toStdString();
}

TEST_F(SetupTest, EachModeShowsItsOwnTabs) {
  // Registered, so that removal mode gets past its check.
  RegisterInstallation(env.Path("inst"));

  Open();
  auto shown = [&] {
    QStringList out;
    for (int i = 0; i < ui()->PageControl->count(); ++i)
      if (ui()->PageControl->isTabVisible(i)) out << ui()->PageControl->widget(i)->objectName();
    return out.join(',');
  };
  EXPECT_EQ(shown(), "TabSheetLanguages,TabSheetWelcome,TabSheetLicense,TabSheetProgress,TabSheetInstalled");
  EXPECT_EQ(Page(), ui()->TabSheetLanguages);
  // Which version? The installer's own differs from the program's: the welcome page says both.
  EXPECT_EQ(window->windowTitle(), "Instalador de Sorvane");

  Open({"/uninstall"});
  EXPECT_EQ(shown(), "TabSheetLanguages,TabSheetProgress,TabSheetUninstall,TabSheetUninstalled");
  EXPECT_EQ(Page(), ui()->TabSheetLanguages);
  EXPECT_EQ(window->InstallPath, env.Path("inst"));

  Open({"/uninstall", "/update"});
  EXPECT_EQ(shown(), "TabSheetLanguages,TabSheetProgress");
  EXPECT_EQ(window->InstallMode, imUpdate);
  EXPECT_TRUE(window->timer()->isActive());
  window->timer()->stop();
}

// An update's steps hold the event loop until they end: begun before the window is on the
// screen, they would leave it blank all along.
TEST_F(SetupTest, AnUpdateStartsOnceItsWindowIsOnTheScreen) {
  const auto unshown = [this] {
    Shutdown::ResetForTests();
    QDir(Opt()).removeRecursively();
    window = std::make_unique<TFormMain>(QStringList{"/update"});
    window->winId();  // a window of the desktop's, not shown yet
    EXPECT_FALSE(window->windowHandle()->isExposed());
  };
  SetupSeams::ExposeWait = std::chrono::hours(1);
  unshown();
  QTest::qWait(100);
  EXPECT_TRUE(window->timer()->isActive());
  EXPECT_EQ(Page(), ui()->TabSheetLanguages);
  EXPECT_FALSE(QFileInfo::exists(Opt()));
  window->show();
  EXPECT_TRUE(WaitFor([this] { return !window->timer()->isActive(); }));
  EXPECT_TRUE(QFileInfo::exists(Opt() + "/Sorvane"));

  // One that the desktop never shows (another workspace) holds the update up only so long.
  SetupSeams::ExposeWait = std::chrono::milliseconds(0);
  unshown();
  EXPECT_TRUE(WaitFor([this] { return !window->timer()->isActive(); }));
  EXPECT_TRUE(QFileInfo::exists(Opt() + "/Sorvane"));
}

TEST_F(SetupTest, ClickingATabNeverChangesThePage) {
  Open();
  QTabBar* bar = ui()->PageControl->tabBar();
  const int welcome = ui()->PageControl->indexOf(ui()->TabSheetWelcome);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(welcome).center());
  EXPECT_EQ(Page(), ui()->TabSheetLanguages);
  // Even a change that gets past the tab bar (Ctrl+Tab, a program) is undone.
  ui()->PageControl->setCurrentIndex(welcome);
  EXPECT_EQ(Page(), ui()->TabSheetLanguages);
  QTest::keyClick(ui()->PageControl, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Page(), ui()->TabSheetLanguages);
  // The program's own switches go through.
  ui()->ButtonWelcomeNext1->click();
  EXPECT_EQ(Page(), ui()->TabSheetWelcome);
  EXPECT_FALSE(window->AllowPageChange);
}

TEST_F(SetupTest, WelcomeShowsTheVersionOfTheProgramToInstallAtEveryPercentSignAndTheInstallersApart) {
  // A program to install whose version is not the installer's.
  TempEnv::WriteFile(env.Work() + "/Sorvane", SORVANE_VERSION_STAMP_MARKER "1.2.3.4");
  ASSERT_NE(GetVersion(), "1.2.3.4");
  Open();
  ui()->LabelWelcome->setText("v% and v%");
  ui()->ButtonWelcomeNext1->click();
  EXPECT_EQ(ui()->LabelWelcome->text(), "v1.2.3.4 and v1.2.3.4");
  EXPECT_EQ(ui()->LabelVersions->text(), "Instala Sorvane 1.2.3.4 (instalador " + GetVersion() + ")");
  // Back to the languages and on again: the layout's text, with the version put in once more.
  ui()->ButtonWelcomeBack->click();
  EXPECT_EQ(Page(), ui()->TabSheetLanguages);
  SetDefaultLang("en");
  ui()->ButtonWelcomeNext1->click();
  EXPECT_TRUE(ui()->LabelWelcome->text().contains(" 1.2.3.4 ")) << ui()->LabelWelcome->text().toStdString();
  EXPECT_EQ(ui()->LabelVersions->text(), "Installs Sorvane 1.2.3.4 (installer " + GetVersion() + ")");
}

TEST_F(SetupTest, ChoosingEnglishTurnsTheWizardToEnglishAtOnce) {
  Open();
  ASSERT_FALSE(ui()->ScrollBox->widget()->findChildren<QRadioButton*>().isEmpty());
  QRadioButton* english = nullptr;
  for (auto* b : ui()->ScrollBox->widget()->findChildren<QRadioButton*>())
    if (b->text().startsWith("English")) english = b;
  ASSERT_NE(english, nullptr);
  english->click();
  EXPECT_EQ(ui()->ButtonWelcomeNext1->text(), "&Next");
  EXPECT_EQ(ui()->Button1->accessibleName(), "Browse folders");  // a name the layout does not carry
  EXPECT_EQ(ui()->PageControl->tabText(ui()->PageControl->indexOf(ui()->TabSheetLicense)), "Licence");
  EXPECT_EQ(rsInstallerNeedsElevation(), "The installer must be started with administrator privileges.");
}

TEST_F(SetupTest, LicencePageShowsTheFileOrSaysItIsMissing) {
  Open();
  ui()->ButtonWelcomeNext1->click();
  ui()->ButtonWelcomeNext->click();
  EXPECT_EQ(Page(), ui()->TabSheetLicense);
  EXPECT_EQ(ui()->MemoLicense->toPlainText(), "The licence.\n");
  EXPECT_TRUE(ui()->ButtonLicenseAgree->isEnabled());

  QFile::remove(env.Work() + "/License.txt");
  window->DoLicense();
  EXPECT_EQ(ui()->MemoLicense->toPlainText(), rsLicenseFileNotFound());
  EXPECT_TRUE(ui()->ButtonLicenseAgree->isEnabled());
}

TEST_F(SetupTest, RefusingTheLicenceAsksAndOnlyExitEndsTheProgram) {
  Open();
  ui()->ButtonWelcomeNext1->click();
  ui()->ButtonWelcomeNext->click();
  QString title, text;
  AnswerNextModal([&](QWidget* box) {
    title = box->windowTitle();
    text = static_cast<QMessageBox*>(box)->text();
    EXPECT_TRUE(ClickButton(box, rsGoBack()));
  });
  ui()->ButtonLicenseDontAgree->click();
  EXPECT_EQ(title, "Licencia");
  EXPECT_EQ(text, rsLicenseDontAgree());
  EXPECT_EQ(Page(), ui()->TabSheetLicense);
  EXPECT_FALSE(Shutdown::Pending());

  AnswerNextModal([](QWidget* box) { box->close(); });  // closing the question is no answer
  ui()->ButtonLicenseDontAgree->click();
  EXPECT_FALSE(Shutdown::Pending());

  AnswerNextModal([](QWidget* box) { EXPECT_TRUE(ClickButton(box, rsExit())); });
  ui()->ButtonLicenseDontAgree->click();
  EXPECT_TRUE(Shutdown::Pending());
  EXPECT_FALSE(QFileInfo::exists(Opt()));
}

TEST_F(SetupTest, RemovalWithNothingRegisteredStopsAtTheStartChecks) {
  const QStringList before = Tree();
  Open({"/uninstall"});
  EXPECT_EQ(Page(), ui()->TabSheetError);
  EXPECT_EQ(ui()->LabeledEditErrorMessage->text(), rsNotInstalled());
  EXPECT_EQ(ui()->LabeledEditErrorStep->text(), rsStartChecks());
  EXPECT_EQ(ui()->LabelError->text(), rsUninstallError());
  EXPECT_FALSE(TabShown(ui()->TabSheetUninstalled));
  EXPECT_EQ(ui()->LabelURL->accessibleName(), SupportAddress());
  ui()->ButtonFinishError->click();
  EXPECT_TRUE(Shutdown::Pending());
  EXPECT_EQ(Tree(), before);
}

// The real check, not a stand-in: the test gives up root for the time the window starts.
TEST_F(SetupTest, ANormalUserIsRefusedAndNothingChanges) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become an unprivileged user";
  RegisterInstallation(Opt());
  const QStringList before = Tree();
  for (const QStringList& args : {QStringList{}, QStringList{"/update"}, QStringList{"/uninstall"}}) {
    ASSERT_EQ(seteuid(65534), 0);
    Open(args);
    ASSERT_EQ(seteuid(0), 0);
    EXPECT_EQ(Page(), ui()->TabSheetError) << args.join(' ').toStdString();
    EXPECT_EQ(ui()->LabeledEditErrorMessage->text(), rsInstallerNeedsElevation());
    EXPECT_EQ(ui()->LabeledEditErrorStep->text(), rsStartChecks());
    EXPECT_FALSE(window->timer()->isActive());
  }
  EXPECT_EQ(Tree(), before);
}

TEST_F(SetupTest, EveryControlHasANameForScreenReadersAndTheWindowItsSize) {
  Open();
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
        !qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<QProgressBar*>(w) &&
        !qobject_cast<QScrollArea*>(w) && w != ui()->LabelURL)
      continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
  }
  EXPECT_GE(window->width(), 640);
  EXPECT_GE(window->height(), 240);
  EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
}

TEST_F(SetupTest, TheFolderButtonPutsTheChosenFolderIntoThePathBox) {
  QDir().mkpath(env.Path("chosen"));
  Open();
  ui()->CheckBoxCustomInstall->setChecked(true);
  window->DoCustomInstall();
  AnswerNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    // Entering the folder, as a user does, rather than selecting it: the dialog fills its list of
    // names on a thread, so a selection made at once can be lost when the list arrives.
    dialog->setDirectory(env.Path("chosen"));
    static_cast<QDialog*>(dialog)->accept();
  });
  ui()->Button1->click();
  EXPECT_EQ(ui()->LabeledEditInstallPath->text(), env.Path("chosen"));

  AnswerNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });  // cancelled: the path stays
  ui()->Button1->click();
  EXPECT_EQ(ui()->LabeledEditInstallPath->text(), env.Path("chosen"));
}

TEST_F(SetupTest, QtsOwnButtonsFollowTheLanguageToo) { ExpectQtsOwnButtonsFollowTheLanguage(); }
