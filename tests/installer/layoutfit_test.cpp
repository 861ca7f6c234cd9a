// SorvaneSetup's window, of a fixed size, laid out for the desktop it runs on: on every page that
// a mode reaches, in every shipped language, at the default font and at a 12 pt font with a scale
// factor of 2, every text fits the room it gets.
#include "support/layoutfit.h"

#include <gtest/gtest.h>

#include "setupfixture.h"
#include "support/eventloop.h"

namespace {

class SetupLayoutFitTest : public SetupTest {
 protected:
  // Opens the wizard in the desktop's language, code; or, fromSpanish, in Spanish, and switches to
  // code on the language page as a user does. The progress page is checked at every step.
  void OpenIn(const QString& code, const QStringList& args, bool fromSpanish = false) {
    SetDefaultLang(fromSpanish ? "es" : code);
    Shutdown::ResetForTests();
    Open(args);
    QObject::connect(ui()->ProgressBar, &QProgressBar::valueChanged, window.get(), [this](int step) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      for (const QString& fault : Clipped(window.get()))
        stepFaults << ui()->LabelProgress->text() + " (" + QString::number(step) + "): " + fault;
    });
    if (fromSpanish) SetDefaultLang(code);
  }

  void ExpectPageFits(const QString& where) {
    ExpectFits(window.get(), where + " (" + Page()->objectName() + ")");
  }

  void ExpectEveryPageFits() {
    for (const QString code : {"es", "en", "ca"}) {
      SCOPED_TRACE(code.toStdString());
      // An installation through every page, custom, with every option.
      OpenIn(code, {}, /*fromSpanish=*/true);
      ExpectPageFits("languages");
      ui()->ButtonWelcomeNext1->click();
      ExpectPageFits("welcome");
      ui()->CheckBoxCustomInstall->setChecked(true);
      ExpectPageFits("welcome, custom");
      ui()->ButtonWelcomeNext->click();
      ExpectPageFits("licence");
      ui()->ButtonLicenseAgree->click();
      ExpectPageFits("installation folder");
      ui()->ButtonInstallPathNext->click();
      ExpectPageFits("options");
      ui()->CheckBoxDesktopIcon->setChecked(true);
      ui()->CheckBoxStartup->setChecked(true);
      ui()->ButtonOptionsNext->click();
      ASSERT_EQ(Page(), ui()->TabSheetInstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
      ExpectPageFits("installed");

      // An update that ends well, and one that fails at a step.
      for (const bool fails : {false, true}) {
        if (fails) QFile::rename(env.Work() + "/License.txt", env.Work() + "/License.old");
        OpenIn(code, {"/update"});
        ASSERT_TRUE(WaitFor([&] { return !window->timer()->isActive(); }));
        if (fails) {
          ASSERT_EQ(Page(), ui()->TabSheetError);
          ExpectPageFits("update failed");
          QFile::rename(env.Work() + "/License.old", env.Work() + "/License.txt");
        }
      }

      // The removal of that installation, and one that finds nothing to remove.
      OpenIn(code, {"/uninstall"});
      ExpectPageFits("languages, removal");
      ui()->ButtonWelcomeNext1->click();
      ExpectPageFits("removal");
      ui()->CheckBoxDeleteDataFiles->setChecked(true);
      ui()->ButtonUninstall->click();
      ASSERT_EQ(Page(), ui()->TabSheetUninstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
      ExpectPageFits("removed");
      OpenIn(code, {"/uninstall"});
      ASSERT_EQ(Page(), ui()->TabSheetError);
      ExpectPageFits("nothing to remove");
    }
    EXPECT_EQ(stepFaults.join('\n').toStdString(), "") << "progress page";
  }

  QStringList stepFaults;
};

TEST_F(SetupLayoutFitTest, EveryPageOfEveryModeFitsItsTextsInEveryLanguage) { ExpectEveryPageFits(); }

TEST_F(SetupLayoutFitTest, EveryPageOfEveryModeFitsItsTextsInEveryLanguageAtTwelvePointsAndScaleTwo) {
  if (CheckedInChildAtScaleTwo()) return;
  ScopedFontSize large(12);
  ExpectEveryPageFits();
  EXPECT_DOUBLE_EQ(window->devicePixelRatioF(), 2.0);
}

}  // namespace
