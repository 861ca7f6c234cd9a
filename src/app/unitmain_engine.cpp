// The process monitor and the cloud-folder sweep as the main window runs them.
#include <QCoreApplication>

#include "app/unitmain.h"
#include "ui_unitmain.h"
#include "widgets/statetimer.h"

void TFormMain::StartProcessMonitor() {
  ShowRunningGames();
  TimerProcesses->SetEnabled(true);
  TimerCloud->SetEnabled(true);
}

void TFormMain::StopProcessMonitor() {
  // Running marks and the running-games display stay as they are.
  TimerProcesses->SetEnabled(false);
  TimerCloud->SetEnabled(false);
}

void TFormMain::TimerProcessesTimer() { CheckRunning(); }
void TFormMain::TimerProcessesStartTimer() { ChangeStatus(sIdle); }
void TFormMain::TimerProcessesStopTimer() { ChangeStatus(sStopped); }
void TFormMain::TimerCloudTimer() { CheckCloudFolder(); }

void TFormMain::ShowRunningGames() {
  QString text;
  for (const RGameList& game : State.GameList) {
    if (!game.Running) continue;
    if (!text.isEmpty()) text += ',';
    text += '"' + game.Name + '"';
  }
  ui->LabeledEditGameRunning->setText(text.isEmpty() ? rsNone() : text);
}

// The poll, the sweep, backup and restore arrive with the save engine.
void TFormMain::CheckRunning() {}
void TFormMain::CheckCloudFolder() {}
void TFormMain::BackupGame(qint32 /*GameIndex*/) {}
void TFormMain::RestoreGame(qint32 /*GameIndex*/, qint32 /*BackupIndex*/) {}
void TFormMain::DoRestoreGame(qint32 /*GameIndex*/, qint32 /*BackupIndex*/) {}
