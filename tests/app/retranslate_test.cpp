// Every window follows a language switch at once: installing a translator sends LanguageChange.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTranslator>

#include "app/unitabout.h"
#include "app/unitconfig.h"
#include "app/unitsplash.h"
#include "buildsettings.h"
#include "support/tempenv.h"
#include "ui_unitabout.h"
#include "ui_unitconfig.h"
#include "ui_unitsplash.h"
#include "widgets/guardedapplication.h"

namespace {

// Answers a few Spanish texts in English, as a loaded catalogue would.
class EnglishTranslator : public QTranslator {
 public:
  // Context, disambiguation and plural count are ignored, so a source text gets the same English
  // in whichever window uses it.
  QString translate(const char*, const char* source, const char*, int) const override {
    static const QHash<QString, QString> english = {
        {"&Nube", "C&loud"},
        {"Configuración", "Settings"},
        {"Iniciando...", "Starting..."},
        {"Versión %", "Version %"},
        {"Acerca de Sorvane", "About Sorvane"},
        {"&Ubicación de la carpeta nube:", "Cloud &folder location:"},
    };
    // A text not in the table gives a null string, which Qt takes as untranslated and shows in the
    // source language.
    return english.value(QString::fromUtf8(source));
  }
  // The base class reports empty when no catalogue is loaded, and installing an empty translator
  // sends no LanguageChange.
  bool isEmpty() const override { return false; }
};

class RetranslateTest : public TempEnvTest {
 protected:
  void SetUp() override {
    GuardedApplication::SetErrorReporter([](const QString&) {});
  }
  void TearDown() override {
    QCoreApplication::removeTranslator(&english);
    GuardedApplication::SetErrorReporter({});
  }
  EnglishTranslator english;
};

TEST_F(RetranslateTest, OpenWindowsSwitchLanguageAtOnce) {
  RConfig config;
  // Set before the window is built, so that it starts with the notice about disabled updates,
  // whose survival is checked below.
  config.AutoUpdateEnabled = false;
  TFormConfig settings(config);
  TFormSplash splash;
  TFormAbout about;
  QCoreApplication::installTranslator(&english);
  QApplication::processEvents();  // LanguageChange is posted

  EXPECT_EQ(settings.windowTitle(), "Settings");
  EXPECT_EQ(settings.form()->PageControl->tabText(0), "C&loud");
  // The tab keeps its mnemonic, but the accessible name drops it: "Cloud &folder location:" is
  // read as "Cloud folder location:".
  EXPECT_EQ(settings.form()->LabeledEditCloudFolder->accessibleName(), "Cloud folder location:");
  // isHidden is asked because the window is never shown, so isVisible would be false either way.
  EXPECT_FALSE(settings.form()->LabelAutoUpdatesDisabled->isHidden()) << "state survives the switch";
  EXPECT_EQ(splash.form()->LabelStarting->text(), "Starting...");
  EXPECT_EQ(about.windowTitle(), "About Sorvane");
  // The % of the translated "Version %" must be filled in again after the switch.
  EXPECT_EQ(about.form()->LabelVersion->text(), QStringLiteral("Version " SORVANE_VERSION));
}

// Here the translator comes first, so the texts must already be English when the constructors
// finish, with no events processed.
TEST_F(RetranslateTest, WindowsOpenedLaterStartInTheLanguageInEffect) {
  QCoreApplication::installTranslator(&english);
  TFormSplash splash;
  TFormAbout about;
  EXPECT_EQ(splash.form()->LabelStarting->text(), "Starting...");
  EXPECT_EQ(about.form()->LabelVersion->text(), QStringLiteral("Version " SORVANE_VERSION));
}

}  // namespace
