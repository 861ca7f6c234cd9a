#pragma once
// SorvaneSetup in a temporary world: HOME, the XDG folders, the key stores and the machine-wide
// folders (SORVANE_SYSTEM_ROOT) all lie in the test's own folder, the current folder holds the
// files to install, and the steps do not pause.
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <memory>

#include "common/constants.h"
#include "common/i18n.h"
#include "installer/setupseams.h"
#include "installer/unitmain.h"
#include "platform/elevation.h"
#include "platform/fileversion.h"
#include "platform/registry.h"
#include "support/tempenv.h"
#include "ui_unitmain.h"
#include "widgets/shutdown.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class SetupTest : public TempEnvTest {
 protected:
  void SetUp() override {
    // SorvaneSetup refuses to go past its start without root, so these tests cannot run without it.
    if (!platform::IsElevated()) GTEST_SKIP() << "SorvaneSetup runs only as root; run these tests as root";
    // The machine-wide folders that every system has.
    env.SetEnv("SORVANE_SYSTEM_ROOT", env.Path("sys"));
    QDir().mkpath(env.Path("sys/opt"));
    QDir().mkpath(env.Path("sys/usr/share/applications"));
    QDir().mkpath(env.Path("sys/usr/share/polkit-1/actions"));
    env.SetEnv("LANG", "C");
    env.UnsetEnv("SUDO_UID");
    env.UnsetEnv("PKEXEC_UID");
    SetupSeams::StepPause = std::chrono::milliseconds(0);
    exposeWait_ = SetupSeams::ExposeWait;
    Shutdown::ResetForTests();
    SetCatalogueLocation(QStringLiteral(SORVANE_BIN_DIR) + "/languages", SetupProgramName);
    ApplyAutomaticLanguage({});
    WriteSources();
  }
  void TearDown() override {
    window.reset();
    SetupSeams::ExposeWait = exposeWait_;
    SetDefaultLang("es");
    Shutdown::ResetForTests();
  }

  // The files SorvaneSetup installs, in the current folder. "Sorvane" is a script that leaves
  // a mark in its home when started; the command line's programs are readable by root alone.
  void WriteSources() {
    TempEnv::WriteFile(env.Work() + "/Sorvane", "#!/bin/sh\necho \"$*\" > \"$HOME/sorvane-started\"\n");
    QFile(env.Work() + "/Sorvane")
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::ExeOther);
    TempEnv::WriteFile(env.Work() + "/SorvaneSetup", "setup");
    for (const char* program : {"sorvane", "sorvane-question"}) {
      TempEnv::WriteFile(env.Work() + "/" + program, QByteArray("#!/bin/sh\n# ") + program + "\n");
      QFile(env.Work() + "/" + program)
          .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    TempEnv::WriteFile(env.Work() + "/sorvane.1", ".TH SORVANE 1\n");
    TempEnv::WriteFile(env.Work() + "/sorvane.bash-completion", "complete -F _sorvane sorvane\n");
    TempEnv::WriteFile(env.Work() + "/License.txt", "The licence.\n");
    TempEnv::WriteFile(env.Work() + "/languages/SorvaneSetup.en.po", "msgid \"\"\nmsgstr \"\"\n");
    TempEnv::WriteFile(env.Work() + "/languages/Sorvane.ca.po", "msgid \"\"\nmsgstr \"\"\n");
    TempEnv::WriteFile(env.Work() + "/languages/old/Sorvane.ca.po", "not copied");
  }

  TFormMain& Open(const QStringList& args = {}, const QString& packageError = QString()) {
    window = std::make_unique<TFormMain>(args, packageError);
    window->show();
    return *window;
  }
  Ui::TFormMain* ui() const { return window->form(); }
  // Opens the wizard and installs through every page: custom, the default folder, all options.
  void InstallCustomWithAllOptions() {
    Open();
    ui()->CheckBoxCustomInstall->setChecked(true);
    ui()->ButtonWelcomeNext1->click();
    ui()->ButtonWelcomeNext->click();
    ui()->ButtonLicenseAgree->click();
    ui()->ButtonInstallPathNext->click();
    ui()->CheckBoxDesktopIcon->setChecked(true);
    ui()->CheckBoxStartup->setChecked(true);
    ui()->ButtonOptionsNext->click();
  }
  QWidget* Page() const { return ui()->PageControl->currentWidget(); }
  bool TabShown(QWidget* page) const {
    return ui()->PageControl->isTabVisible(ui()->PageControl->indexOf(page));
  }

  // The steps the progress page reports, as "bar:label".
  void RecordSteps() {
    auto steps = std::make_shared<QStringList>();
    steps_ = steps;
    QObject::connect(ui()->ProgressBar, &QProgressBar::valueChanged, window.get(), [this, steps](int v) {
      steps->append(QString::number(v) + ":" + ui()->LabelProgress->text());
    });
  }
  QStringList Steps() const { return steps_ ? *steps_ : QStringList(); }
  QList<int> Bar() const {
    QList<int> out;
    for (const QString& s : Steps()) out << s.section(':', 0, 0).toInt();
    return out;
  }

  // Through the pages of a default installation, from the language page to the end of the steps.
  void DefaultInstall() {
    Open();
    RecordSteps();
    ui()->ButtonWelcomeNext1->click();
    ui()->ButtonWelcomeNext->click();
    ui()->ButtonLicenseAgree->click();
  }

  // The machine's record of the installation folder, as an installation leaves it.
  static void RegisterInstallation(const QString& path) {
    platform::Registry reg(platform::RegRoot::LocalMachine);
    reg.OpenKey(SettingsRegistryKey.toStdString(), true);
    reg.WriteString("Install Path", path.toStdString());
  }
  static QString RegisteredInstallation() {
    platform::Registry reg(platform::RegRoot::LocalMachine);
    if (!reg.OpenKeyReadOnly(SettingsRegistryKey.toStdString()) || !reg.ValueExists("Install Path"))
      return QString();
    return QString::fromStdString(reg.ReadString("Install Path"));
  }

  // The registered values of the user's key store.
  static QString ReadUserString(const QString& name) {
    platform::Registry reg(platform::RegRoot::CurrentUser);
    if (!reg.OpenKeyReadOnly(SettingsRegistryKey.toStdString()) || !reg.ValueExists(name.toStdString()))
      return QString();
    return QString::fromStdString(reg.ReadString(name.toStdString()));
  }
  static bool UninstallEntryExists() {
    platform::Registry reg(platform::RegRoot::LocalMachine);
    return reg.KeyExists("\\SOFTWARE\\Tervalon\\Sorvane\\Installation");
  }

  QString Opt() const { return env.Path("sys/opt/Sorvane"); }
  QString Menu() const { return env.Path("sys/usr/share/applications/Sorvane"); }

  // Every path below the test's folder except the sources, for "nothing left behind".
  QStringList Tree() const {
    QStringList out;
    QDirIterator it(env.Root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next().mid(env.Root().size());
      if (!p.startsWith("/work")) out << p;
    }
    out.sort();
    return out;
  }

  std::unique_ptr<TFormMain> window;
  std::shared_ptr<QStringList> steps_;
  std::chrono::milliseconds exposeWait_{};
};
