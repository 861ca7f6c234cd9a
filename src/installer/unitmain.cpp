#include "installer/unitmain.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "buildsettings.h"
#include "common/constants.h"
#include "common/i18n.h"
#include "common/versiontools.h"
#include "installer/setuppaths.h"
#include "installer/setupseams.h"
#include "installer/setupstrings.h"
#include "platform/elevation.h"
#include "platform/fileversion.h"
#include "platform/packageowner.h"
#include "platform/askinguser.h"
#include "platform/rootfolder.h"
#include "ui_unitmain.h"
#include "widgets/languagelist.h"
#include "widgets/mnemonic.h"
#include "widgets/modal.h"
#include "widgets/shutdown.h"
#include "widgets/windowsize.h"

QPointer<TFormMain> FormMain;

TInstallMode InstallModeFromArguments(const QStringList& args) {
  TInstallMode mode = imInstall;
  for (const QString& arg : args) {
    if (arg.compare(QLatin1String("/update"), Qt::CaseInsensitive) == 0) mode = imUpdate;
    if (arg.compare(QLatin1String("/uninstall"), Qt::CaseInsensitive) == 0) mode = imUninstall;
  }
  return mode;
}

QString SupportAddress() { return QStringLiteral("https://" SORVANE_PRODUCT_HOST); }

TFormMain::TFormMain(const QStringList& args, const QString& packageError, QWidget* parent)
    : QWidget(parent), ui(new Ui::TFormMain), Timer(new QTimer(this)), packageError_(packageError) {
  ui->setupUi(this);
  // A dialog frame that cannot be resized, with the system menu and the minimise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  Timer->setInterval(1);
  Timer->setSingleShot(false);
  ui->ProgressBar->reset();  // so that step 0 shows as a change too
  // The step tabs all show their whole caption: the window grows to the row's width instead.
  ui->PageControl->setUsesScrollButtons(false);
  ui->LabelURL->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(SupportAddress().toHtmlEscaped()));
  ui->LabelURL->setAccessibleName(SupportAddress());
  Retranslate();
  ConnectHandlers();
  FormCreate(args);
  FitToTexts();
}

TFormMain::~TFormMain() { delete ui; }

void TFormMain::ConnectHandlers() {
  const auto click = [this](QAbstractButton* b, void (TFormMain::*handler)()) {
    connect(b, &QAbstractButton::clicked, this, handler);
  };
  click(ui->ButtonWelcomeExit1, &TFormMain::ButtonWelcomeExit1Click);
  click(ui->ButtonWelcomeNext1, &TFormMain::ButtonWelcomeNext1Click);
  click(ui->ButtonWelcomeBack, &TFormMain::ButtonWelcomeBackClick);
  click(ui->ButtonWelcomeNext, &TFormMain::ButtonWelcomeNextClick);
  click(ui->ButtonLicenseDontAgree, &TFormMain::ButtonLicenseDontAgreeClick);
  click(ui->ButtonLicenseAgree, &TFormMain::ButtonLicenseAgreeClick);
  click(ui->Button1, &TFormMain::Button1Click);
  click(ui->ButtonInstallPathBack, &TFormMain::ButtonInstallPathBackClick);
  click(ui->ButtonInstallPathNext, &TFormMain::ButtonInstallPathNextClick);
  click(ui->ButtonOptionsBack, &TFormMain::ButtonOptionsBackClick);
  click(ui->ButtonOptionsNext, &TFormMain::ButtonOptionsNextClick);
  click(ui->ButtonFinish, &TFormMain::ButtonFinishClick);
  click(ui->ButtonFinishError, &TFormMain::ButtonFinishErrorClick);
  click(ui->ButtonUninstallExit, &TFormMain::ButtonUninstallExitClick);
  click(ui->ButtonUninstall, &TFormMain::ButtonUninstallClick);
  click(ui->ButtonFinish1, &TFormMain::ButtonFinish1Click);
  connect(ui->CheckBoxCustomInstall, &QCheckBox::toggled, this, &TFormMain::CheckBoxCustomInstallChange);
  connect(ui->LabelURL, &QLabel::linkActivated, this, &TFormMain::LabelURLClick);
  connect(Timer, &QTimer::timeout, this, &TFormMain::TimerTimer);
  // QTabWidget asks nobody before it changes the page, so a change the guard refuses is undone
  // at once; the tab bar never even sees the user's clicks and keys.
  connect(ui->PageControl, &QTabWidget::currentChanged, this, [this](int index) {
    bool allow = true;
    PageControlChanging(allow);
    if (allow) {
      shownIndex_ = index;
      return;
    }
    const QSignalBlocker block(ui->PageControl);
    ui->PageControl->setCurrentIndex(shownIndex_);
  });
  ui->PageControl->tabBar()->installEventFilter(this);
  ui->PageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->PageControl->tabBar()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::Wheel:
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFormMain::FormCreate(const QStringList& args) {
  // Run through pkexec or sudo, the per-user half of the work belongs to the user who asked.
  // Root keeps its own folders: the user's are used only by the child that works as the user.
  askingUser_ = platform::AskingUser();
  // A dialog run by root would show the user what only root may see; the path is typed.
  ui->Button1->setVisible(!askingUser_);
  InitializeI18N();
  AllowPageChange = false;
  InstallMode = InstallModeFromArguments(args);

  const bool install = InstallMode == imInstall, uninstall = InstallMode == imUninstall;
  SetTabVisible(ui->TabSheetLanguages, true);
  SetTabVisible(ui->TabSheetWelcome, install);
  SetTabVisible(ui->TabSheetLicense, install);
  SetTabVisible(ui->TabSheetInstallPath, false);
  SetTabVisible(ui->TabSheetOptions, false);
  SetTabVisible(ui->TabSheetProgress, true);
  SetTabVisible(ui->TabSheetInstalled, install);
  SetTabVisible(ui->TabSheetError, false);
  SetTabVisible(ui->TabSheetUninstall, uninstall);
  SetTabVisible(ui->TabSheetUninstalled, uninstall);

  if (!platform::IsElevated()) {
    DoShowError(rsInstallerNeedsElevation());
    return;
  }
  if (!packageError_.isEmpty()) {
    DoShowError(packageError_);
    return;
  }
  // The registered folder, else the default one: what an update, a removal or a reinstallation
  // would go to first.
  if (StopIfPackaged(GetDefaultInstallPath())) return;
  if (InstallMode != imInstall && StopIfOthersCanChange(GetInstalledPath())) return;
  switch (InstallMode) {
    case imInstall:
      DoShowLanguages();
      break;
    case imUpdate:
      InstallPath = GetDefaultInstallPath();
      DelayedStartInstall();
      break;
    case imUninstall:
      InstallPath = GetInstalledPath();
      if (InstallPath.isEmpty())
        DoShowError(rsNotInstalled());
      else
        DoShowLanguages();
      break;
  }
}

bool TFormMain::StopIfOlder(const QString& folder) {
  // An older release, signed or not, would leave the computer behind for good: the next check
  // offers the newer one again, which the older installer may no longer understand.
  const QString installed = setuppaths::ProgramFile(setuppaths::CanonicalFolder(folder));
  if (folder.trimmed().isEmpty() || !QFileInfo(installed).isFile()) return false;
  const QString have = GetFileVersionString(installed), coming = GetFileVersionString(ProgramName);
  if (CompareVer(coming, have) >= 0) return false;
  DoShowError(rsOlderThanInstalled(coming, have));
  return true;
}

bool TFormMain::StopIfPackaged(const QString& folder) {
  // Files that dpkg owns are changed only by dpkg: ours over them would leave its records wrong,
  // and apt's next upgrade or removal would undo or break what we did.
  const std::string package = platform::OwningPackage(setuppaths::ProgramFile(folder).toStdString());
  if (package.empty()) return false;
  owningPackage_ = QString::fromStdString(package);
  DoShowError(rsInstalledByPackageManager(owningPackage_));
  ShowPackaged();
  return true;
}

void TFormMain::ShowPackaged() {
  // Nothing failed and there is nothing to correct: the words of the page's text and a step
  // would say otherwise. A label wraps, so the command is all there to read.
  QString text = rsInstalledByPackageManager(owningPackage_);
  const QString command = QStringLiteral("sudo apt remove ") + owningPackage_;
  text.replace(command, QString(command).replace(QLatin1Char(' '), QChar::Nbsp));  // one piece when wrapped
  ui->LabelError->setText(text);
  const QList<QWidget*> rows{ui->LabeledEditErrorMessageLabel, ui->LabeledEditErrorMessage,
                             ui->LabeledEditErrorStepLabel, ui->LabeledEditErrorStep};
  for (QWidget* row : rows) row->hide();
  FitToTexts();
}

QString TFormMain::InstallFolderProblem(const QString& folder) {
  if (folder.trimmed().isEmpty()) return QString();  // the steps report it where it matters
  // Relative to what? The current folder is the installer's own, which may go away.
  if (!folder.startsWith(QLatin1Char('/'))) return rsInstallFolderNotAbsolute(folder);
  const QString canonical = setuppaths::CanonicalFolder(folder);
  const std::string other = platform::FolderOthersCanChange(canonical.toStdString());
  if (!other.empty()) return rsUnsafeInstallFolder(QString::fromStdString(other));
  // Root's folders hold what root's programs read (/etc/sudoers.d, /etc/apt/apt.conf.d): ours go
  // only into a folder made for them, an empty one, or the one the machine's record names.
  if (!QFileInfo(canonical).isDir()) return QString();  // made by the steps, or reported there
  const QString installed = GetInstalledPath();
  if (!installed.isEmpty() && setuppaths::CanonicalFolder(installed) == canonical) return QString();
  // A system package's Sorvane: StopIfPackaged names the package when the steps would start.
  if (!platform::OwningPackage(setuppaths::ProgramFile(canonical).toStdString()).empty()) return QString();
  if (!QDir(canonical).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    return rsInstallFolderNotEmpty(canonical);
  // An empty folder that a package keeps may be read by its programs all the same (apt's
  // preferences.d is empty on most systems).
  const std::string package = platform::OwningPackage(canonical.toStdString());
  return package.empty() ? QString() : rsInstallFolderOfPackage(canonical, QString::fromStdString(package));
}

bool TFormMain::StopIfOthersCanChange(const QString& folder) {
  const QString problem = InstallFolderProblem(folder);
  if (problem.isEmpty()) return false;
  DoShowError(problem);
  return true;
}

void TFormMain::FitToTexts() {
  // Measured with the path and options tabs that ticking the custom installation adds, so that
  // the window does not change its size under the user's pointer.
  const bool mayTurnCustom = InstallMode == imInstall && !ui->CheckBoxCustomInstall->isChecked();
  if (mayTurnCustom) {
    SetTabVisible(ui->TabSheetInstallPath, true);
    SetTabVisible(ui->TabSheetOptions, true);
  }
  FixSizeAtLeast(this, QSize(640, 240));
  if (mayTurnCustom) CheckBoxCustomInstallChange();
}

void TFormMain::SetTabVisible(QWidget* Tab, bool visible) {
  // Told what it already knows, a hidden tab bar forgets that its row must be measured again.
  const int index = ui->PageControl->indexOf(Tab);
  if (ui->PageControl->isTabVisible(index) != visible) ui->PageControl->setTabVisible(index, visible);
}

namespace {

// As an application filter: eats every key press, shortcut and click before its widget sees it.
class InputSwallower : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->isInputEvent() || event->type() == QEvent::Shortcut;
  }
};

// The steps handle no input while they run: the keys and clicks made meanwhile were meant for the
// progress page, and must not press the next page's buttons (a second Enter would start Sorvane
// and end the program unseen).
void DiscardInputMadeMeanwhile() {
  InputSwallower swallower;
  QCoreApplication::instance()->installEventFilter(&swallower);
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&swallower);
}

}  // namespace

void TFormMain::ChangeTab(QWidget* Tab) {
  if (ui->PageControl->currentWidget() == ui->TabSheetProgress && Tab != ui->TabSheetProgress)
    DiscardInputMadeMeanwhile();
  AllowPageChange = true;
  ui->PageControl->setCurrentWidget(Tab);
  AllowPageChange = false;
  // As if the user had tabbed there: a path arrives selected, a link with its focus frame.
  if (QWidget* first = KeysOf(Tab).first) first->setFocus(Qt::TabFocusReason);
}

TFormMain::PageKeys TFormMain::KeysOf(const QWidget* page) const {
  if (page == ui->TabSheetLanguages) {
    // The language in use, so that the arrow keys choose another.
    QWidget* current = ui->ButtonWelcomeNext1;
    for (QRadioButton* b : ui->ScrollBox->findChildren<QRadioButton*>())
      if (b->isChecked()) current = b;
    return {current, ui->ButtonWelcomeNext1, ui->ButtonWelcomeExit1};
  }
  // Escape never leaves a page half-way through an installation, nor the installed page, whose
  // button may also start Sorvane.
  const struct {
    const QWidget* page;
    PageKeys keys;
  } pages[] = {
      {ui->TabSheetWelcome, {ui->ButtonWelcomeNext, ui->ButtonWelcomeNext, nullptr}},
      {ui->TabSheetLicense, {ui->MemoLicense, ui->ButtonLicenseAgree, nullptr}},
      {ui->TabSheetInstallPath, {ui->LabeledEditInstallPath, ui->ButtonInstallPathNext, nullptr}},
      {ui->TabSheetOptions, {ui->CheckBoxProgramGroup, ui->ButtonOptionsNext, nullptr}},
      {ui->TabSheetInstalled, {ui->ButtonFinish, ui->ButtonFinish, nullptr}},
      {ui->TabSheetError, {ui->ButtonFinishError, ui->ButtonFinishError, ui->ButtonFinishError}},
      {ui->TabSheetUninstall, {ui->ButtonUninstall, ui->ButtonUninstall, ui->ButtonUninstallExit}},
      {ui->TabSheetUninstalled, {ui->ButtonFinish1, ui->ButtonFinish1, ui->ButtonFinish1}},
  };
  for (const auto& p : pages)
    if (p.page == page) return p.keys;
  return {};  // the progress page: nothing to press while the steps run
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
  // As in a dialog: Enter, alone or from the keypad, presses the button that has the keyboard,
  // else the page's forward button; Escape takes the page's way out.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  QWidget* page = ui->PageControl->currentWidget();
  const PageKeys keys = KeysOf(page);
  QPushButton* target = nullptr;
  if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    target = focused && page->isAncestorOf(focused) ? focused : keys.forward;
  } else if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Escape) {
    target = keys.leave;
  }
  if (target && target->isVisible() && target->isEnabled()) {
    target->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFormMain::PageControlChanging(bool& AllowChange) { AllowChange = AllowPageChange; }

void TFormMain::CheckBoxCustomInstallChange() {
  const bool custom = ui->CheckBoxCustomInstall->isChecked();
  SetTabVisible(ui->TabSheetInstallPath, custom);
  SetTabVisible(ui->TabSheetOptions, custom);
}

void TFormMain::DoShowLanguages() {
  ListLanguages(ui->ScrollBox);
  ChangeTab(ui->TabSheetLanguages);
}

void TFormMain::DoShowWelcome() {
  const QString version = QString::fromStdString(platform::GetFileVersionString(ProgramName.toStdString()));
  ui->LabelWelcome->setText(ui->LabelWelcome->text().replace(QLatin1Char('%'), version));
  // The title names no version: ours and the program's differ, and only the program's matters
  // to most people. Both are said here, each for what it is.
  ui->LabelVersions->setText(rsInstallsVersion(version, GetVersion()));
  ChangeTab(ui->TabSheetWelcome);
}

void TFormMain::DoLicense() {
  ChangeTab(ui->TabSheetLicense);
  QFile license(QStringLiteral("License.txt"));
  if (license.open(QIODevice::ReadOnly))
    ui->MemoLicense->setPlainText(QString::fromUtf8(license.readAll()));
  else
    ui->MemoLicense->setPlainText(rsLicenseFileNotFound());
}

void TFormMain::DoCustomInstall() {
  if (ui->LabeledEditInstallPath->text().isEmpty())
    ui->LabeledEditInstallPath->setText(GetDefaultInstallPath());
  ChangeTab(ui->TabSheetInstallPath);
}

void TFormMain::DoOptions() { ChangeTab(ui->TabSheetOptions); }

void TFormMain::DoDefaultInstall() {
  InstallPath = GetDefaultInstallPath();
  StartInstall();
}

void TFormMain::DoShowFinish() {
  ChangeTab(InstallMode == imInstall ? ui->TabSheetInstalled : ui->TabSheetUninstalled);
}

void TFormMain::DoShowError(const QString& ErrorMessage) {
  SetTabVisible(ui->TabSheetInstalled, false);
  SetTabVisible(ui->TabSheetUninstalled, false);
  SetTabVisible(ui->TabSheetError, true);
  if (InstallMode == imUninstall) ui->LabelError->setText(rsUninstallError());
  ui->LabeledEditErrorMessage->setText(ErrorMessage);
  const QString step = ui->LabelProgress->text();
  ui->LabeledEditErrorStep->setText(step == ui->LabelProgress->objectName() ? rsStartChecks() : step);
  FitToTexts();  // another text and another row of tabs
  ChangeTab(ui->TabSheetError);
}

void TFormMain::DoShutdown() {
  Shutdown::Request();
  close();
}

void TFormMain::DelayedStartInstall() {
  exposeClock_.start();
  Timer->start();
}

void TFormMain::TimerTimer() {
  // The steps hold the event loop until they end, and a window that has not been put on the
  // screen before would stay blank all along. One that the desktop does not show (another
  // workspace) holds the update up only briefly.
  const QWindow* shown = windowHandle();
  if (shown && !shown->isExposed() && !exposeClock_.hasExpired(SetupSeams::ExposeWait.count())) return;
  Timer->stop();
  StartInstall();
}

void TFormMain::ButtonWelcomeExit1Click() { DoShutdown(); }

void TFormMain::ButtonWelcomeNext1Click() {
  if (InstallMode == imInstall)
    DoShowWelcome();
  else if (InstallMode == imUninstall)
    ChangeTab(ui->TabSheetUninstall);
}

void TFormMain::ButtonWelcomeBackClick() { DoShowLanguages(); }
void TFormMain::ButtonWelcomeNextClick() { DoLicense(); }

void TFormMain::ButtonLicenseDontAgreeClick() {
  const int answer = ShowLiveMessageBox(
      this, QMessageBox::Warning,
      [this] { return ui->PageControl->tabText(ui->PageControl->indexOf(ui->TabSheetLicense)); },
      rsLicenseDontAgree, {rsGoBack, rsExit}, 0);
  if (answer == 1) DoShutdown();
}

void TFormMain::ButtonLicenseAgreeClick() {
  if (ui->CheckBoxCustomInstall->isChecked())
    DoCustomInstall();
  else
    DoDefaultInstall();
}

void TFormMain::Button1Click() {
  // Root's file dialog can rename and delete anything: this one only chooses. Run for another
  // user the button is not offered at all (see FormCreate), and the typed path is checked.
  QFileDialog SelectDirectoryDialog(this, WithoutMnemonic(ui->LabeledEditInstallPathLabel->text()));
  SelectDirectoryDialog.setFileMode(QFileDialog::Directory);
  SelectDirectoryDialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly |
                                   QFileDialog::DontUseNativeDialog);
  if (ExecModal(SelectDirectoryDialog) != QDialog::Accepted) return;
  const QStringList chosen = SelectDirectoryDialog.selectedFiles();
  if (!chosen.isEmpty()) ui->LabeledEditInstallPath->setText(QDir::toNativeSeparators(chosen.first()));
}

void TFormMain::ButtonInstallPathBackClick() { DoLicense(); }
void TFormMain::ButtonInstallPathNextClick() {
  // A folder that cannot be used is said here, where it can still be changed.
  const QString problem = InstallFolderProblem(ui->LabeledEditInstallPath->text());
  if (!problem.isEmpty()) {
    ShowMessageBox(this, QMessageBox::Warning, ProgramName, problem, {rsOK()}, 0);
    ui->LabeledEditInstallPath->setFocus(Qt::OtherFocusReason);
    return;
  }
  DoOptions();
}
void TFormMain::ButtonOptionsBackClick() { DoCustomInstall(); }

void TFormMain::ButtonOptionsNextClick() {
  InstallPath = ui->LabeledEditInstallPath->text();
  StartInstall();
}

void TFormMain::ButtonFinishErrorClick() { DoShutdown(); }
void TFormMain::ButtonUninstallExitClick() { DoShutdown(); }
void TFormMain::ButtonUninstallClick() { DoUninstall(); }
void TFormMain::ButtonFinish1Click() { DoShutdown(); }

void TFormMain::LabelURLClick() {
  // A browser is a large program with the user's profile: run by root it would be root's. It
  // opens as the user who asked, and for root itself not at all (the address stays on the page).
  if (askingUser_) {
    platform::StartProgram(SetupSeams::UrlOpener, {SupportAddress().toStdString()}, &*askingUser_);
    return;
  }
  if (platform::IsElevated()) return;
  QDesktopServices::openUrl(QUrl(SupportAddress()));
}

void TFormMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    // The layout's texts come back from the catalogue; the progress label keeps the step shown.
    const QString step = ui->LabelProgress->text();
    ui->retranslateUi(this);
    Retranslate();
    ui->LabelProgress->setText(step);
    if (InstallMode == imUninstall && ui->PageControl->currentWidget() == ui->TabSheetError)
      ui->LabelError->setText(rsUninstallError());
    if (!owningPackage_.isEmpty()) ShowPackaged();
    FitToTexts();
  }
}

// Names and keys that the layout file does not carry.
void TFormMain::Retranslate() {
  NameWordlessButton(ui->Button1, rsBrowseFolders());
  ui->ScrollBox->setAccessibleName(WithoutMnemonic(ui->LabelLanguage->text()));
}
