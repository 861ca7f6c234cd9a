// The process monitor and the cloud-folder sweep as the main window runs them. The work is the
// engine's; the window owns the timers, shows the running games and asks through its prompts.
#include "app/unitmain.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/processmonitor.h"
#include "engine/restore.h"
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

void TFormMain::ShowRunningGames() { ui->LabeledEditGameRunning->setText(::ShowRunningGames(State)); }

// A failed backup ends the poll before the display is refreshed; the error reaches the error box.
void TFormMain::CheckRunning() {
  ui->LabeledEditGameRunning->setText(::CheckRunning(State));
  ShowGames();  // who plays; a backup's end refreshes the list itself, failed or made
}

void TFormMain::CheckCloudFolder() {
  ::CheckCloudFolder(State, Prompts());
  if (!State.Closing) ShowGames();  // newer archives found
}
void TFormMain::BackupGame(qint32 GameIndex) { ::BackupGame(State, GameIndex); }
void TFormMain::RestoreGame(qint32 GameIndex, qint32 BackupIndex) {
  ::RestoreGame(State, Prompts(), GameIndex, BackupIndex);
}
void TFormMain::DoRestoreGame(qint32 GameIndex, qint32 BackupIndex) {
  ::DoRestoreGame(State, GameIndex, BackupIndex);
}
