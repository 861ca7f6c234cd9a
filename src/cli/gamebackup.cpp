#include "cli/gamebackup.h"

#include <QCoreApplication>
#include <optional>

#include "cli/exitcodes.h"
#include "cli/output.h"
#include "common/constants.h"
#include "common/errors.h"
#include "engine/backup.h"
#include "engine/cloudarchive.h"
#include "engine/cloudstate.h"
#include "engine/gameliststore.h"
#include "engine/processmonitor.h"
#include "engine/processowners.h"

namespace {
QString rsNewerSaveInCloud() {
  return QCoreApplication::translate(
      "cli",
      "La carpeta de la nube tiene una partida de \"%1\" que este ordenador no tiene (%2). Si haces la copia "
      "ahora, las dos partidas quedan separadas. ¿Hacer la copia de todos modos?");
}

}  // namespace

int BackUpGame(AppState& State, TerminalPrompts& Prompts, qint32 Index, bool Quiet) {
  const RGameList game = State.GameList[Index];
  if (!game.Enabled) {
    if (!Quiet) Complain(QCoreApplication::translate("cli", "\"%1\" está desactivado: no se hace copia.").arg(game.Name));
    return Quiet ? ExitDone : ExitRefused;
  }
  if (SharesEarlierGamesProcess(State.GameList, Index)) {
    Complain(SharedProcessesText(State.GameList));
    return ExitRefused;
  }
  // A running game may be writing its saves; the tray program backs it up when it ends.
  if (IsProcessRunning(RunningProcessSet(), game.Process)) {
    Complain(QCoreApplication::translate("cli", "\"%1\" se está jugando: la copia se hace cuando termine.").arg(game.Name));
    return ExitRefused;
  }
  // A backup over a save this computer never took would start a branch of its own.
  const RCloudState judged = JudgeCloudState(State, Index);
  // A folder that still holds its last match makes no archive: there is nothing to ask.
  if ((judged.State == TCloudState::NewerInCloud || judged.State == TCloudState::Diverged) &&
      !BackupWouldChangeNothing(State, Index)) {
    Prompts.Reset();
    if (!Prompts.AskYesNoDefaultNo(ProgramName, rsNewerSaveInCloud().arg(game.Name, GameArchiveName(game, judged.Archive)))) {
      if (Prompts.Refused()) Complain(rsNoTerminal());
      return ExitRefused;
    }
  }
  // Links the backup left out are told once, as the tray program tells them in its notice.
  std::optional<RJobEnd> ended;
  State.JobEnded = [&ended](const RJobEnd& End) {
    ended = End;
    if (!End.Note.isEmpty()) Complain(End.Note);
  };
  try {
    BackupGame(State, Index);
  } catch (const SorvaneError& e) {
    Complain(e.Text());
    return ExitFailed;
  }
  // The backup took in what other programs wrote to the list: the game may have moved.
  const qint32 at = GameIndexById(State.GameList, game.Id);
  if (at < 0) return ExitDone;
  const RGameList& made = State.GameList[at];
  if (ended && ended->Unchanged) {
    Say(QCoreApplication::translate("cli",
                                    "Copia de seguridad de \"%1\": sin cambios desde %2, no se hace otra.")
            .arg(made.Name, GameArchiveName(made, ended->Time)));
    return ExitDone;
  }
  Say(QCoreApplication::translate("cli", "Copia de seguridad de \"%1\": %2")
          .arg(made.Name, GameArchiveName(made, made.LastSave)));
  return ExitDone;
}
