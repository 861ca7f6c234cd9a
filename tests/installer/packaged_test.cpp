// An installation that belongs to a system package: SorvaneSetup stops at its start checks and
// leaves every file as it was.
#include <gtest/gtest.h>

#include <QMap>

#include "installer/setupstrings.h"
#include "setupfixture.h"

namespace {

class PackagedTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    if (IsSkipped()) return;
    DefaultInstall();
    ASSERT_EQ(Page(), ui()->TabSheetInstalled);
    window.reset();
    Shutdown::ResetForTests();
  }
  // dpkg's record of the package's files, as dpkg --root writes it below the system root.
  void PackageOwns(const QByteArray& files) {
    TempEnv::WriteFile(env.Path("sys/var/lib/dpkg/info/sorvane.list"), "/.\n/opt\n" + files);
  }
  // Every file below the test's folder with its bytes; folders as empty entries.
  QMap<QString, QByteArray> Contents() const {
    QMap<QString, QByteArray> out;
    for (const QString& p : Tree()) {
      const QString full = env.Root() + p;
      out[p] = QFileInfo(full).isFile() ? TempEnv::ReadFile(full) : QByteArray();
    }
    return out;
  }
  // The page says how to update or remove Sorvane with the package manager, in every language,
  // whole (a label that wraps, tall enough for its lines) and without an error's words.
  void ExpectPackagedPage() {
    EXPECT_EQ(Page(), ui()->TabSheetError);
    for (const char* language : {"es", "en", "ca"}) {
      SCOPED_TRACE(language);
      if (GetDefaultLang() != language) SetDefaultLang(language);  // as it first comes up, then switched
      QCoreApplication::processEvents();
      QLabel* text = ui()->LabelError;
      EXPECT_EQ(QString(text->text()).replace(QChar::Nbsp, ' '), rsInstalledByPackageManager("sorvane"));
      // The command is never broken across lines.
      EXPECT_TRUE(text->text().contains(QString("sudo apt remove sorvane").replace(' ', QChar::Nbsp)));
      EXPECT_FALSE(text->text().contains(QStringLiteral("Corrígelo")));
      EXPECT_GE(text->height(), text->heightForWidth(text->width()));
      EXPECT_TRUE(window->rect().contains(QRect(text->mapTo(window.get(), QPoint(0, 0)), text->size())));
      for (QWidget* row : QList<QWidget*>{ui()->LabeledEditErrorMessage, ui()->LabeledEditErrorStep})
        EXPECT_FALSE(row->isVisible()) << row->objectName().toStdString();
    }
    SetDefaultLang("es");
  }
  // Lets an update's delayed steps run, if they were going to.
  static void Settle() {
    for (int i = 0; i < 30; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
};

}  // namespace

TEST_F(PackagedTest, UpdateRemovalAndReinstallStopAtTheStartChecksTouchingNothing) {
  PackageOwns("/opt/Sorvane\n/opt/Sorvane/Sorvane\n/opt/Sorvane/License.txt\n");
  const QMap<QString, QByteArray> before = Contents();
  for (const QStringList& args : {QStringList{"/update"}, QStringList{"/uninstall"}, QStringList{}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    Open(args);
    RecordSteps();
    Settle();
    ExpectPackagedPage();
    EXPECT_TRUE(Steps().isEmpty());
    ui()->ButtonFinishError->click();
    EXPECT_TRUE(Shutdown::Pending());
    EXPECT_EQ(Contents(), before);
    EXPECT_FALSE(QFileInfo::exists(env.Home() + "/sorvane-started"));
    Shutdown::ResetForTests();
  }
}

TEST_F(PackagedTest, AFolderChosenOnTheWizardsPagesIsCheckedBeforeTheFirstStep) {
  const QString packaged = env.Path("sys/srv/Sorvane");
  TempEnv::WriteFile(packaged + "/Sorvane", "the package's program");
  PackageOwns("/srv/Sorvane/Sorvane\n");
  const QMap<QString, QByteArray> before = Contents();
  Open();
  RecordSteps();
  ui()->CheckBoxCustomInstall->setChecked(true);
  ui()->ButtonWelcomeNext1->click();
  ui()->ButtonWelcomeNext->click();
  ui()->ButtonLicenseAgree->click();
  ui()->LabeledEditInstallPath->setText(packaged);
  ui()->ButtonInstallPathNext->click();
  ui()->ButtonOptionsNext->click();
  ExpectPackagedPage();
  EXPECT_TRUE(Steps().isEmpty());
  EXPECT_EQ(Contents(), before);
}

TEST_F(PackagedTest, APackageThatOwnsOtherFilesChangesNothing) {
  PackageOwns("/opt/Sorvane-old/Sorvane\n/usr/bin/sorvane\n");
  Open({"/uninstall"});
  EXPECT_EQ(Page(), ui()->TabSheetLanguages);
  ui()->ButtonWelcomeNext1->click();
  ui()->ButtonUninstall->click();
  EXPECT_EQ(Page(), ui()->TabSheetUninstalled);
  EXPECT_FALSE(QFileInfo::exists(Opt() + "/Sorvane"));
}

// The package's polkit action names its own /opt/Sorvane: an installation elsewhere neither
// overwrites it nor, when removed, takes it away.
TEST_F(PackagedTest, ThePackagesOwnFilesAreNeitherWrittenNorRemovedByAnotherInstallation) {
  const QString policy = env.Path("sys/usr/share/polkit-1/actions/com.tervalon.sorvane.setup.policy");
  TempEnv::WriteFile(policy, "the package's action");
  PackageOwns("/usr/share/polkit-1/actions/com.tervalon.sorvane.setup.policy\n");
  RegisterInstallation(env.Path("sys/srv/Sorvane"));
  QDir().mkpath(env.Path("sys/srv"));
  Open({"/update"});
  for (int i = 0; i < 100 && !Shutdown::Pending() && Page() != ui()->TabSheetError; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(Shutdown::Pending()) << ui()->LabeledEditErrorMessage->text().toStdString();
  EXPECT_TRUE(QFileInfo::exists(env.Path("sys/srv/Sorvane/SorvaneSetup")));
  EXPECT_EQ(TempEnv::ReadFile(policy), "the package's action");

  window.reset();
  Shutdown::ResetForTests();
  Open({"/uninstall"});
  ui()->ButtonWelcomeNext1->click();
  ui()->ButtonUninstall->click();
  EXPECT_EQ(Page(), ui()->TabSheetUninstalled);
  EXPECT_FALSE(QFileInfo::exists(env.Path("sys/srv/Sorvane/SorvaneSetup")));
  EXPECT_EQ(TempEnv::ReadFile(policy), "the package's action");
}
