#pragma once
// Sorvane's main window. Creating it runs the whole start-up sequence (FormCreate); it owns the
// engine's two timers, the menu through which every command is reached, the status display and
// the tray icon, and the program's state for the whole run.
//
// The methods are spread over files by job: unitmain.cpp (start-up, command line, shutdown, menu),
// unitmain_status.cpp (status, window state), unitmain_tray.cpp (tray icon), unitmain_engine.cpp (process
// monitor, sweep, backup, restore), unitmain_updates.cpp (update checks), unitmain_games.cpp (game
// management), unitmain_undo.cpp (undoing the last restore).
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/templatesdatabase.h"
#include "engine/appstate.h"
#include "engine/processmonitor.h"  // rsNone
#include "engine/rgametemplate.h"
#include "engine/tstatus.h"

class QMenu;
class QSystemTrayIcon;
class StateTimer;
class TrayMenu;
class UserPrompts;

namespace Ui {
class TFormMain;
}

// Texts of the status display, translated at each call.
QString rsStatusStopped();
QString rsStatusIdle();
QString rsStatusChecking();
QString rsStatusBackingUp();
QString rsStatusRestoring();
QString rsStatusProgress();   // "%1": a status text, "%2": the percentage done
QString rsClosingAfterJob();  // "%1": the job's status text with its percentage
// Texts of the start-up sequence.
QString rsDevVersionWarning();
QString rsExit();
QString rsDoNotShowAgain();
QString rsEnteringConfiguration();

// The support forum: "http://" + the maker's web server + "/sorvane/forum".
QString ForumURL();

class TFormMain : public QMainWindow {
  Q_OBJECT

 public:
  // Arguments: the command line without the program's own path. SplashFadeOut, when given, is
  // called as the last step of the start-up sequence. Errors escaping the start-up sequence are
  // shown like those of any other handler, and the window stays.
  explicit TFormMain(const QStringList& Arguments, std::function<void()> SplashFadeOut = {},
                     QWidget* parent = nullptr);
  ~TFormMain() override;

  Ui::TFormMain* form() const { return ui.get(); }
  StateTimer* TimerProcesses = nullptr;  // 5000 ms, the process poll
  StateTimer* TimerCloud = nullptr;      // the cloud-folder sweep; interval from the settings
  TrayMenu* Tray = nullptr;
  QSystemTrayIcon* TrayIcon = nullptr;  // Tray's icon and context menu
  QMenu* PopupMenuTrayIcon = nullptr;
  QList<QPixmap> ImageList;  // one status picture per TStatus ordinal

  // The settings, game list, update descriptors and the Closing flag, for the whole run.
  AppState State;
  // The game templates and their database: nothing fills the list or opens the connection.
  TGameTemplates GameTemplates;
  TSQLite3Connection SQLite3Conn;
  TSQLTransaction SQLTrans{SQLite3Conn};
  // True from the start of FormCreate to the end of the first FormShow.
  bool Creating = false;
  // Whether a notification area is there to hide in. Without one a minimised window stays on
  // the task bar, so that it can still be reached. Tests replace it.
  static std::function<bool()> TrayHostAvailable;

  // How the engine's operations ask the user: message boxes over this window.
  UserPrompts& Prompts() { return *prompts; }

  // Start-up and shutdown (unitmain.cpp).
  void FormCreate();
  void LoadParameters();
  void DoShutdown();
  void DoConfig(bool Language);

  // Status and tray (unitmain_status.cpp).
  void ChangeStatus(TStatus Status);
  // A backup's or a restore's progress (0-100) in the status display and the tray icon's tip;
  // Percent -1: the job has ended and the status shown before it comes back.
  void ShowJob(TStatus Kind, int Percent);
  void FormWindowStateChange();
  void TrayIconDblClick();
  // Shows the status and the last backup in the tray icon (unitmain_tray.cpp); the status text is
  // taken from the window's status field, with whatever it carries.
  void UpdateTray();

  // Process monitor, sweep, backup and restore (unitmain_engine.cpp).
  void StartProcessMonitor();
  void StopProcessMonitor();
  void CheckRunning();
  void ShowRunningGames();
  void CheckCloudFolder();
  void BackupGame(qint32 GameIndex);
  void RestoreGame(qint32 GameIndex, qint32 BackupIndex);
  void DoRestoreGame(qint32 GameIndex, qint32 BackupIndex);

  // Update checks (unitmain_updates.cpp).
  qint32 CheckUpdate();
  qint32 CheckUpdateTemplate();
  void AskToUpdate();
  void DoUpdate();
  void DoUpdateTemplate();

  // Game management (unitmain_games.cpp).
  void AddGame();
  // SelectGame: the game shown selected when the dialog opens, or -1.
  void ManageGames(qint32 SelectGame = -1);
  // Refills the games list from the game list.
  void ShowGames();
  void DoTemplates();

  // Undoing the last restore (unitmain_undo.cpp). The command is enabled only when there is one.
  void UndoLastRestore();
  void RefreshUndoRestore();

 public slots:
  void MenuItemStartClick();
  void MenuItemStopClick();
  void MenuItemConfigClick();
  void MenuItemExitClick();
  void MenuItemAddGameClick();
  void MenuItemManageGamesClick();
  void MenuItemTemplatesClick();
  void MenuItemUndoRestoreClick();
  void MenuItemSearchUpgradesClick();
  void MenuItemUpgradeTemplatesClick();
  void MenuItemForumClick();
  void MenuItemAboutClick();
  void MenuItemLanguageClick();

  void TimerProcessesTimer();
  void TimerProcessesStartTimer();
  void TimerProcessesStopTimer();
  void TimerCloudTimer();

 signals:
  // A backup or a restore has ended, made or failed: its archive may be new to the open windows.
  void JobHasEnded();

 protected:
  void showEvent(QShowEvent* event) override;    // FormShow
  void closeEvent(QCloseEvent* event) override;  // FormClose
  void changeEvent(QEvent* event) override;      // window state and language changes

 private:
  void FormShow();
  void FormClose();
  void AskDevVersionWarning();
  void CheckConfiguration();
  void CreateTray();
  void CreateTimers();
  void ConnectMenu();
  void Retranslate();
  void FitMenu();
  void GrowToShowTheGames();

  QStringList arguments;
  std::function<void()> splashFadeOut;
  std::unique_ptr<Ui::TFormMain> ui;
  std::unique_ptr<UserPrompts> prompts;
  // The status shown, kept only so that a language change can re-translate its text.
  std::optional<TStatus> shownStatus;
  qsizetype shownGames = 0;  // games in the list when the window last grew for them
  // The running job and its percentage, shown over the status until it ends.
  std::optional<std::pair<TStatus, int>> shownJob;
};
