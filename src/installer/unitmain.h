#pragma once
// SorvaneSetup's one window: a wizard that installs, updates (/update) or removes (/uninstall)
// Sorvane. The program switches the pages itself; a click on a tab never does.
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "platform/askinguser.h"

namespace Ui {
class TFormMain;
}
class QKeyEvent;
class QPushButton;
class QTimer;

enum TInstallMode { imInstall = 0, imUpdate = 1, imUninstall = 2 };

// The mode chosen by a command line (arguments without the program's name): each argument equal
// to "/update" or "/uninstall" in any letter case sets its mode, so the last one decides.
TInstallMode InstallModeFromArguments(const QStringList& args);

// The product's page on the maker's web site: the support link and the uninstall entry's links.
QString SupportAddress();

class TFormMain : public QWidget {
  Q_OBJECT

 public:
  // args: the command line without the program's name. packageError: why the files that a
  // self-contained installer carries cannot be installed; shown at start instead of any page.
  explicit TFormMain(const QStringList& args, const QString& packageError = QString(),
                     QWidget* parent = nullptr);
  ~TFormMain() override;

  Ui::TFormMain* form() const { return ui; }
  QTimer* timer() const { return Timer; }

  TInstallMode InstallMode = imInstall;
  QString InstallPath;
  bool AllowPageChange = false;

  // The wizard (pages and transitions).
  void FormCreate(const QStringList& args);
  void ChangeTab(QWidget* Tab);
  void PageControlChanging(bool& AllowChange);
  void CheckBoxCustomInstallChange();
  void DoShowLanguages();
  void DoShowWelcome();
  void DoLicense();
  void DoCustomInstall();
  void DoOptions();
  void DoDefaultInstall();
  void DoShowFinish();
  void DoShowError(const QString& ErrorMessage);
  void DoShutdown();
  void DelayedStartInstall();

  // Installation (unitmain_install.cpp).
  QString GetInstalledPath();
  QString GetDefaultInstallPath();
  void SetInstallPath();
  void CreateDefaultConfig();
  void CreateWindowsUninstall();
  void Progress(int Step);
  void StartInstall();

  // Removal (unitmain_uninstall.cpp).
  void DoUninstall();
  void StartUninstall();
  void DeleteWindowsUninstall();
  void DeleteRegistryData();

  // Button and control handlers.
  void ButtonWelcomeExit1Click();
  void ButtonWelcomeNext1Click();
  void ButtonWelcomeBackClick();
  void ButtonWelcomeNextClick();
  void ButtonLicenseDontAgreeClick();
  void ButtonLicenseAgreeClick();
  void Button1Click();
  void ButtonInstallPathBackClick();
  void ButtonInstallPathNextClick();
  void ButtonOptionsBackClick();
  void ButtonOptionsNextClick();
  void ButtonFinishClick();
  void ButtonFinishErrorClick();
  void ButtonUninstallExitClick();
  void ButtonUninstallClick();
  void ButtonFinish1Click();
  void LabelURLClick();
  void TimerTimer();

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // What the keyboard does on a page: the control it starts on, the button Enter presses, and
  // the way out that Escape takes where leaving loses nothing.
  struct PageKeys {
    QWidget* first = nullptr;
    QPushButton* forward = nullptr;
    QPushButton* leave = nullptr;
  };
  PageKeys KeysOf(const QWidget* page) const;
  void Retranslate();
  void ConnectHandlers();
  void SetTabVisible(QWidget* Tab, bool visible);
  // A size that cannot be changed by the user: the designed one, or more where the language in
  // use, the desktop's font or its scale need it.
  void FitToTexts();
  void RemoveFile(const QString& path);      // a step's removal; raises when the file stays
  // The user who asked for the installation through pkexec or sudo; null when root works for
  // itself. The per-user half of the steps is done with this user's rights.
  const platform::UserAccount* AskingUserOrNull() const;
  // Why folder cannot take the installation (relative, others than root can change it, or it
  // already holds something else than the registered installation); "" when it can.
  QString InstallFolderProblem(const QString& folder);
  // Whether folder is one that only root can change; if not the error page says so.
  bool StopIfOthersCanChange(const QString& folder);
  // Whether the program in folder belongs to a system package; if so the error page says so.
  bool StopIfPackaged(const QString& folder);
  // Whether the Sorvane installed in folder is newer than the one about to be installed; if so
  // the error page says so.
  bool StopIfOlder(const QString& folder);
  // The error page when a package owns the installation: only how to update or remove it, with
  // the package manager, in full.
  void ShowPackaged();

  Ui::TFormMain* ui;
  QTimer* Timer;
  int shownIndex_ = 0;
  QString packageError_;
  QString owningPackage_;      // the system package the installation belongs to, once found
  QElapsedTimer exposeClock_;  // since an update asked to start
  std::optional<platform::UserAccount> askingUser_;
};

extern QPointer<TFormMain> FormMain;
