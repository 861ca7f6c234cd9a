// The main window's tray icon: created with the window, told of each status it shows.
#include <QTimer>

#include "app/traymenu.h"
#include "app/unitmain.h"
#include "ui_unitmain.h"
#include "widgets/statetimer.h"

void TFormMain::CreateTray() {
  // Shown whether or not a tray host runs: without one the window is still reached through the
  // task bar until minimised.
  Tray = new TrayMenu(this, {ui->MenuItemStart, ui->MenuItemStop, ui->MenuItemConfig, ui->MenuItemExit,
                             [this] { TrayIconDblClick(); }});
  TrayIcon = Tray->Icon();
  PopupMenuTrayIcon = Tray->Menu();
  // Whatever changes the status field (a new status, a language, progress) reaches the tooltip,
  // once the change is complete. A poll may have made a backup.
  connect(ui->LabeledEditStatus, &QLineEdit::textChanged, this, &TFormMain::UpdateTray, Qt::QueuedConnection);
  connect(TimerProcesses, &StateTimer::timeout, this, &TFormMain::UpdateTray, Qt::QueuedConnection);
}

void TFormMain::UpdateTray() {
  if (State.Closing || !Tray) return;
  // A running job's picture (backing up, restoring) wins over the status it stands in front of.
  const TStatus shown = shownJob ? shownJob->first : shownStatus.value_or(sStopped);
  Tray->ShowStatus(shown, ui->LabeledEditStatus->text(),
                   LastBackupText(State.GameList));
}
