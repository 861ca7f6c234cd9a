// Adding, managing and templating games from the main window's "Juegos" menu.
#include <memory>

#include "app/unitaddgame.h"
#include "app/unitgametemplates.h"
#include "app/unitmain.h"
#include "app/unitmanagegames.h"
#include "app/updateservices.h"
#include "engine/gamelistchanges.h"
#include "engine/gamelistmerge.h"
#include "common/constants.h"
#include "engine/gameliststore.h"
#include "engine/processowners.h"
#include "engine/savefolderrules.h"
#include "engine/updates.h"
#include "widgets/modal.h"

void TFormMain::AddGame() {
  // The template list is asked for under the same switches as at start-up, so that a server that
  // asked for fewer requests (anti-hammering) is not called here either. The answer is not used.
  const RConfig& C = State.Config;
  if (C.AutoUpdateList && C.UpdateEnabled && C.AutoUpdateEnabled && !State.Closing)
    TUpdates(State, Prompts(), MainWindowUpdateServices()).CheckUpdateList();

  const auto wizard = std::make_unique<TFormAddGame>(this);  // destroyed on every path
  // Read at the time of asking: the settings or the list may change while the wizard is open.
  wizard->ProcessRefusal = [this](const QString& Process) { return ProcessTakenText(State.GameList, Process); };
  wizard->SaveFolderRefusal = [this](const QString& Folder) {
    return ::SaveFolderRefusal(Folder, State.Config.CloudFolder, State.GameList);
  };
  if (ExecModal(*wizard) != QDialog::Accepted) return;
  // A game with that process may have arrived while the wizard was open (another dialog).
  if (const QString refusal = ProcessTakenText(State.GameList, wizard->Process()); !refusal.isEmpty()) {
    Prompts().ShowMessage(ProgramName, refusal, TMsgKind::Warning);
    return;
  }
  // The game joins the list only now, so a poll or sweep that ran meanwhile never saw half of it.
  // The save checks it again against the list as the file holds it (the command line may have
  // added that process or folder meanwhile).
  try {
    AppendGame(State, wizard->GameName(), wizard->Process(), wizard->SaveFolder());
  } catch (const EGameListRefused& e) {
    Prompts().ShowMessage(ProgramName, e.Text(), TMsgKind::Warning);
  }
  ShowGames();
}

void TFormMain::ManageGames(qint32 SelectGame) {
  const auto dialog = std::make_unique<TFormManageGames>(
      State, [this](qint32 GameIndex, qint32 BackupIndex) { DoRestoreGame(GameIndex, BackupIndex); }, this);
  dialog->SelectGame(SelectGame);
  const TGameList opened = State.GameList;
  // Queued: the job's caller is still on the stack when it ends.
  connect(this, &TFormMain::JobHasEnded, dialog.get(), &TFormManageGames::RefreshBackups, Qt::QueuedConnection);
  if (ExecModal(*dialog) != QDialog::Accepted) return ShowGames();  // restores made meanwhile stay
  // The dialog's edits are what changed from the list it opened on; what happened to the list
  // meanwhile (backups, the command line's changes) stays.
  State.GameList =
      MergeGameLists(opened, RebuildGameList(dialog->Rows(), State.GameList), State.GameList).Games;
  try {
    SaveGameList(State);
  } catch (const EGameListRefused& e) {
    Prompts().ShowMessage(ProgramName, e.Text(), TMsgKind::Warning);
  }
  ShowGames();
}

void TFormMain::DoTemplates() {
  const auto window = std::make_unique<TFormGameTemplates>(SQLite3Conn, this);
  ExecModal(*window);
}
