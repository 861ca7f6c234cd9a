#include "app/unitmain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/autostartsetting.h"
#include "app/cloudfolderquestion.h"
#include "app/desktopnotifications.h"
#include "app/gamelistwatcher.h"
#include "app/gameslist.h"
#include "app/messageprompts.h"
#include "app/pictures.h"
#include "app/startarguments.h"
#include "app/typedfolder.h"
#include "app/unitabout.h"
#include "app/unitconfig.h"
#include "buildsettings.h"
#include "common/constants.h"
#include "common/i18n.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"
#include "engine/interruptedwork.h"
#include "engine/savefolderrules.h"
#include "engine/typedcloudfolder.h"
#include "ui_unitmain.h"
#include "widgets/guardedapplication.h"
#include "widgets/modal.h"
#include "widgets/readablecolor.h"
#include "widgets/shutdown.h"
#include "widgets/statetimer.h"
#include "widgets/windowsize.h"

namespace {
// Runs one step of the start-up sequence. Its error is shown like one escaping any handler, and
// the sequence goes on: a failed step must not leave the engine off for the whole run.
void RunStep(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    GuardedApplication::ReportError(QString::fromUtf8(e.what()));
  } catch (...) {
    GuardedApplication::ReportError(QCoreApplication::translate("GuardedApplication", "Error desconocido."));
  }
}
}  // namespace

QString rsDevVersionWarning() {
  return QCoreApplication::translate(
             "unitmain",
             "La versión del programa que estás ejecutando está en desarrollo y puede tener errores o "
             "estar incompleta.") +
         "\n" +
         QCoreApplication::translate(
             "unitmain",
             "No te fíes de esta versión como la única forma de hacer copias de seguridad de tus partidas "
             "guardadas.") +
         "\n" +
         QCoreApplication::translate(
             "unitmain",
             "Ni Tervalon ni el programador se hacen responsables de los daños o pérdida de datos que pueda "
             "ocasionar este programa.");
}
QString rsExit() { return QCoreApplication::translate("unitmain", "Salir"); }
QString rsDoNotShowAgain() { return QCoreApplication::translate("unitmain", "No volver a mostrar"); }
QString rsEnteringConfiguration() {
  return QCoreApplication::translate("unitmain", "La ventana de configuración se mostrará a continuación.");
}

QString ForumURL() {
  return QStringLiteral("http://") + SORVANE_MAKER_HOST + QStringLiteral("/sorvane/forum");
}

TFormMain::TFormMain(const QStringList& Arguments, std::function<void()> SplashFadeOut, QWidget* parent)
    : QMainWindow(parent),
      arguments(Arguments),
      splashFadeOut(std::move(SplashFadeOut)),
      ui(std::make_unique<Ui::TFormMain>()),
      prompts(std::make_unique<MessagePrompts>(this, [this] { DoShutdown(); })) {
  EnsurePictures();
  ui->setupUi(this);
  // Fixed single border with system menu and minimise, no maximise.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The window grows with the games list and with larger fonts; it is never narrower than its
  // menu, whose last entries would otherwise hide behind a chevron.
  layout()->setSizeConstraint(QLayout::SetMinimumSize);
  for (QLineEdit* edit : {ui->LabeledEditStatus, ui->LabeledEditGameRunning}) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    edit->setPalette(p);
  }
  // Fuchsia, as readable on the theme as any text.
  PaintText(ui->LabelDebug, ReadableOn(QColor(0xff, 0x00, 0xff), palette().color(QPalette::Window)));
  // Separators carry names too, so that every menu entry can be found by name.
  ui->MenuItemMain->actions().at(2)->setObjectName("MenuItemSeparator1");
  ui->MenuItemHelp->actions().at(1)->setObjectName("MenuItemSeparator2");
  setWindowIcon(ProgramIcon());

  const qreal dpr = devicePixelRatioF();
  ImageList = {Picture(PictureStatusStopped, dpr), Picture(PictureStatusIdle, dpr),
               Picture(PictureStatusChecking, dpr), Picture(PictureStatusBackingUp, dpr),
               Picture(PictureStatusRestoring, dpr)};
  CreateTimers();
  CreateTray();
  ConnectMenu();
  FitMenu();
  ShowGames();
  State.ShowJob = [this](TStatus Kind, int Percent) { ShowJob(Kind, Percent); };
  State.JobEnded = [this](const RJobEnd& End) {
    DesktopNotifications().JobEnded(End, State.Config.NotifySuccess);
    if (!State.Closing) ShowGames();
    emit JobHasEnded();
  };
  connect(ui->ListViewGames, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) {
    if (row) ManageGames(row->data(0, GameIndexRole).toInt());
  });

  // The start-up sequence is the window's creation handler: an error escaping it is shown like
  // one escaping any other handler, and the program goes on with the window.
  RunStep([this] { FormCreate(); });
  RunStep([this] { RefreshUndoRestore(); });
  // The splash goes also when the sequence failed part-way.
  if (splashFadeOut) RunStep(std::exchange(splashFadeOut, nullptr));
}

TFormMain::~TFormMain() {
  // Stop notifications during destruction must reach no control.
  State.Closing = true;
  State.SetCloudTimerInterval = nullptr;
  State.ShowJob = nullptr;
}

void TFormMain::CreateTimers() {
  TimerProcesses = new StateTimer(this);
  TimerProcesses->setObjectName("TimerProcesses");
  TimerProcesses->SetInterval(5000);
  connect(TimerProcesses, &StateTimer::timeout, this, &TFormMain::TimerProcessesTimer);
  connect(TimerProcesses, &StateTimer::started, this, &TFormMain::TimerProcessesStartTimer);
  connect(TimerProcesses, &StateTimer::stopped, this, &TFormMain::TimerProcessesStopTimer);

  TimerCloud = new StateTimer(this);
  TimerCloud->setObjectName("TimerCloud");
  TimerCloud->SetInterval(30000);
  connect(TimerCloud, &StateTimer::timeout, this, &TFormMain::TimerCloudTimer);
  // A hand-edited interval outside what the settings dialog offers (10 s to an hour) would sweep
  // without pause or practically never.
  State.SetCloudTimerInterval = [this](qint32 msec) {
    TimerCloud->SetInterval(std::clamp(msec, 10000, 3600000));
  };
}

void TFormMain::ConnectMenu() {
  connect(ui->MenuItemStart, &QAction::triggered, this, &TFormMain::MenuItemStartClick);
  connect(ui->MenuItemStop, &QAction::triggered, this, &TFormMain::MenuItemStopClick);
  connect(ui->MenuItemConfig, &QAction::triggered, this, &TFormMain::MenuItemConfigClick);
  connect(ui->MenuItemExit, &QAction::triggered, this, &TFormMain::MenuItemExitClick);
  connect(ui->MenuItemAddGame, &QAction::triggered, this, &TFormMain::MenuItemAddGameClick);
  connect(ui->MenuItemManageGames, &QAction::triggered, this, &TFormMain::MenuItemManageGamesClick);
  connect(ui->MenuItemTemplates, &QAction::triggered, this, &TFormMain::MenuItemTemplatesClick);
  connect(ui->MenuItemSearchUpgrades, &QAction::triggered, this, &TFormMain::MenuItemSearchUpgradesClick);
  connect(ui->MenuItemUpgradeTemplates, &QAction::triggered, this, &TFormMain::MenuItemUpgradeTemplatesClick);
  connect(ui->MenuItemForum, &QAction::triggered, this, &TFormMain::MenuItemForumClick);
  connect(ui->MenuItemAbout, &QAction::triggered, this, &TFormMain::MenuItemAboutClick);
  connect(ui->MenuItemLanguage, &QAction::triggered, this, &TFormMain::MenuItemLanguageClick);
  connect(ui->MenuItemUndoRestore, &QAction::triggered, this, &TFormMain::MenuItemUndoRestoreClick);
  connect(ui->MenuItemGames, &QMenu::aboutToShow, this, &TFormMain::RefreshUndoRestore);

  // The desktop's usual keys; Ctrl+Q where the platform names none for quitting.
  ui->MenuItemExit->setShortcuts(QKeySequence::Quit);
  if (ui->MenuItemExit->shortcuts().isEmpty()) ui->MenuItemExit->setShortcut(Qt::CTRL | Qt::Key_Q);
  ui->MenuItemConfig->setShortcuts(QKeySequence::Preferences);
  ui->MenuItemForum->setShortcuts(QKeySequence::HelpContents);
  // F10 opens the first menu, as on GNOME, KDE and Windows; Alt and the mnemonics do the rest.
  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this,
          [this] { menuBar()->setActiveAction(ui->MenuItemMain->menuAction()); });
}

void TFormMain::FormCreate() {
  InitializeI18N();
  Creating = true;
  ui->LabelDebug->setText(QString());

  // Each step runs whatever became of the one before: its error is shown and the start-up still
  // reaches a running engine, or the end that the steps themselves decide.
  RunStep([this] {
    LocateConfig(State);
    LoadConfig(State);  // a failed load leaves the settings as they were
  });
  // The stored sweep interval holds from the start, not only after the settings are next saved.
  RunStep([this] { SetConfig(State); });
  LoadParameters();
  RunStep([this] {
    if (!State.Config.Language.isEmpty()) SetDefaultLang(State.Config.Language);
  });
  if (State.Config.IgnoreBadExePath) ui->LabelDebug->setText(QStringLiteral("IgnoreBadExePath"));

  if (State.Config.ShowDevVersionWarning) RunStep([this] { AskDevVersionWarning(); });
  RunStep([this] { CheckConfiguration(); });

  const RConfig& C = State.Config;
  if (C.UpdateEnabled && C.AutoUpdateEnabled && C.AutoUpdate) {
    RunStep([this] {
      State.UpdateAvailable = CheckUpdate();
      if (State.UpdateAvailable == 1) AskToUpdate();
    });
  }
  if (C.UpdateEnabled && C.AutoUpdateEnabled && C.AutoUpdateList) {
    RunStep([this] {
      State.UpdateAvailable = CheckUpdateTemplate();
      if (State.UpdateAvailable == 1) DoUpdateTemplate();
    });
  }

  RunStep([this] { LoadGameList(State); });  // a damaged list loads what can be read
  // The command line may change the list while the window runs.
  RunStep([this] { new GameListWatcher(State, [this] { ShowGames(); }, this); });
  RunStep([this] {
    for (const QString& note : CleanUpInterruptedWork(State))
      prompts->ShowMessage(ProgramName, note, TMsgKind::Warning);
  });
  RunStep([this] { CheckCloudFolder(); });
  RunStep([this] { ShowGames(); });
  RunStep([this] { StartProcessMonitor(); });
  // Taken before the call, so that a failing fade is not tried a second time.
  if (splashFadeOut) RunStep(std::exchange(splashFadeOut, nullptr));
}

void TFormMain::AskDevVersionWarning() {
  enum { Accept = 0, Exit = 1, DoNotShowAgain = 2 };
  // Escape or the close button go on, as "Aceptar" does.
  // Live texts: the box follows a language switch made while it is open.
  const int answer = ShowUnaskedMessageBox(this, QMessageBox::Warning, ProgramName, rsDevVersionWarning,
                                        {rsOK, rsExit, rsDoNotShowAgain}, Accept, Accept);
  if (answer == DoNotShowAgain) {
    State.Config.ShowDevVersionWarning = false;
    SaveConfigOrRaise(State);
  } else if (answer == Exit) {
    // The sequence goes on; every later dialog closes at once while the end is pending.
    DoShutdown();
  }
}

void TFormMain::CheckConfiguration() {
  QString Message = CheckBasicConfiguration(State, Prompts());
  if (Message.isEmpty()) return;
  const bool firstRun = State.Config.CloudFolder.isEmpty();
  if (firstRun) {
    ShowUnaskedMessageBox(
        this, QMessageBox::Warning, ProgramName, [&Message] { return Message + "\n" + rsEnteringConfiguration(); },
        {rsOK}, 0);
    // A settings save that fails inside the dialog is shown; the folder is checked again all the same.
    RunStep([this] { DoConfig(false); });
    Message = CheckBasicConfiguration(State, Prompts());
  }
  // A folder that is not there yet (a sync client not set up, a drive not mounted) is made or
  // replaced here; the program ends only when the user says so.
  while (!Message.isEmpty() && !Shutdown::Pending()) {
    const QString folder = State.Config.CloudFolder;
    switch (AskAboutCloudFolder(this, folder)) {
      case TCloudFolderAnswer::Create:
        if (!QDir().mkpath(folder) || !QDir(folder).exists())
          ShowUnaskedMessageBox(this, QMessageBox::Critical, ProgramName,
                                [folder] { return rsFolderNotCreated().arg(folder); }, {rsOK}, 0);
        break;
      case TCloudFolderAnswer::Choose:
        RunStep([this] { DoConfig(false); });
        break;
      case TCloudFolderAnswer::Exit:
        DoShutdown();
        return;
    }
    Message = CheckBasicConfiguration(State, Prompts());
  }
  // A new user is asked once; the settings dialog changes it later.
  if (firstRun && Message.isEmpty() && !Shutdown::Pending()) AskAutostartAtFirstRun(this);
}

void TFormMain::LoadParameters() {
  State.Config.IgnoreBadExePath = false;
  State.Config.StartMinimized = false;
  for (const QString& arg : arguments) {
    if (SameTextASCII(arg, QStringLiteral("/minimized"))) State.Config.StartMinimized = true;
    if (SameTextASCII(arg, QStringLiteral("/IgnoreBadExePath"))) State.Config.IgnoreBadExePath = true;
  }
}

void TFormMain::DoShutdown() {
  State.Closing = true;
  Shutdown::Request();
  // A backup or a restore runs on: the program ends once it has, and the status says so.
  if (shownJob) ShowJob(shownJob->first, shownJob->second);
}

void TFormMain::DoConfig(bool Language) {
  DoConfigDialog(
      this, State.Config, Language,
      [this] {
        SaveConfigOrRaise(State);
        return true;
      },
      [this](const QString& Typed) { return JudgeTypedCloudFolder(Typed, State.GameList); });
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FormShow();
}

void TFormMain::FormShow() {
  if (!Creating) return;
  // Minimised from the next turn of the loop, once the window is really on the screen.
  if (State.Config.StartMinimized) QTimer::singleShot(0, this, [this] { showMinimized(); });
  Creating = false;
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // A backup or a restore runs inside one of this window's handlers: the window must outlive it.
  // The end is requested, the window stays and says why, and the program ends after the job.
  if (State.Working) {
    event->ignore();
    DoShutdown();
    return;
  }
  FormClose();
  event->accept();
}

void TFormMain::FormClose() {
  // Closing the window (not minimising it) ends the program.
  State.Closing = true;
  setAttribute(Qt::WA_DeleteOnClose);
  Shutdown::Request();
}

void TFormMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) Retranslate();
  if (event->type() == QEvent::WindowStateChange) FormWindowStateChange();
}

void TFormMain::Retranslate() {
  ui->retranslateUi(this);
  if (shownStatus) {
    // The status is shown again in the new language; after shutdown has begun nothing changes.
    const TStatus s = *shownStatus;
    ChangeStatus(s);
  }
  if (shownJob) ShowJob(shownJob->first, shownJob->second);
  if (!ui->LabeledEditGameRunning->text().isEmpty()) ShowRunningGames();
  ShowGames();
  FitMenu();
}

void TFormMain::ShowGames() {
  QList<TGameState> states;
  for (qint32 i = 0; i < State.GameList.size(); ++i) states << GameState(State, i);
  FillGamesList(ui->ListViewGames, ui->LabelNoGames, State.GameList, states);
  ui->ListViewGames->setAccessibleName(ui->LabelGames->text());
  if (State.GameList.size() > shownGames) GrowToShowTheGames();
  shownGames = State.GameList.size();
}

// A game added: the window grows until the list shows every column and row, within the screen.
// It never shrinks here, so a size the player chose stays while it is large enough.
void TFormMain::GrowToShowTheGames() {
  ui->ListViewGames->updateGeometry();
  if (QLayout* layout = ui->centralwidget->layout()) layout->activate();
  const QSize wanted = sizeHint().boundedTo(ScreenRoomFor(this));
  if (wanted.width() > width() || wanted.height() > height()) resize(size().expandedTo(wanted));
}

void TFormMain::FitMenu() {
  ui->centralwidget->setMinimumWidth(std::max(481, menuBar()->sizeHint().width()));
}

void TFormMain::MenuItemStartClick() { StartProcessMonitor(); }
void TFormMain::MenuItemStopClick() { StopProcessMonitor(); }
void TFormMain::MenuItemConfigClick() { DoConfig(false); }
void TFormMain::MenuItemExitClick() { DoShutdown(); }
void TFormMain::MenuItemAddGameClick() { AddGame(); }
void TFormMain::MenuItemManageGamesClick() { ManageGames(); }
void TFormMain::MenuItemTemplatesClick() { DoTemplates(); }
void TFormMain::MenuItemForumClick() { QDesktopServices::openUrl(QUrl(ForumURL())); }
void TFormMain::MenuItemLanguageClick() { DoConfig(true); }

void TFormMain::MenuItemAboutClick() {
  TFormAbout about(this);  // destroyed when it closes, also when showing it fails
  ExecModal(about);
}
