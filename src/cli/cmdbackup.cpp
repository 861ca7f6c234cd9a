// sorvane backup GAME... | --all: the backup the tray program makes when a game ends.
#include <QCoreApplication>

#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/exitcodes.h"
#include "cli/gamelookup.h"
#include "cli/output.h"
#include "cli/session.h"
#include "cli/terminalprompts.h"
#include "common/constants.h"
#include "common/errors.h"
#include "engine/backup.h"
#include "engine/cloudarchive.h"
#include "engine/cloudstate.h"
#include "engine/processmonitor.h"
#include "engine/processowners.h"

namespace {
QString rsNewerSaveInCloud() {
  return QCoreApplication::translate(
      "cli",
      "La carpeta de la nube tiene una partida de \"%1\" que este ordenador no tiene (%2). Si haces la copia "
      "ahora, las dos partidas quedan separadas. ¿Hacer la copia de todos modos?");
}

int BackUp(AppState& State, TerminalPrompts& Prompts, qint32 Index, bool Quiet) {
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
  if (judged.State == TCloudState::NewerInCloud || judged.State == TCloudState::Diverged) {
    Prompts.Reset();
    if (!Prompts.AskYesNoDefaultNo(ProgramName, rsNewerSaveInCloud().arg(game.Name, GameArchiveName(game, judged.Archive)))) {
      if (Prompts.Refused()) Complain(rsNoTerminal());
      return ExitRefused;
    }
  }
  try {
    BackupGame(State, Index);
  } catch (const SorvaneError& e) {
    Complain(e.Text());
    return ExitFailed;
  }
  const RGameList& made = State.GameList[Index];
  Say(QCoreApplication::translate("cli", "Copia de seguridad de \"%1\": %2")
          .arg(made.Name, GameArchiveName(made, made.LastSave)));
  return ExitDone;
}
}  // namespace

int RunBackup(const QStringList& Args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate(
      "cli", "Hace una copia de seguridad de los juegos en la carpeta de la nube."));
  const QCommandLineOption all(QStringLiteral("all"), QCoreApplication::translate("cli", "Todos los juegos activados."));
  parser.addOption(all);
  parser.addOption(YesOption());
  parser.addPositionalArgument(QStringLiteral("GAME"), QCoreApplication::translate("cli", "Nombre o proceso del juego."));
  if (const int code = ParseCommand(parser, QStringLiteral("backup"), QStringLiteral("GAME... | --all"), Args);
      code >= 0)
    return code;
  const QStringList names = parser.positionalArguments();
  if (names.isEmpty() == !parser.isSet(all)) {
    Complain(QCoreApplication::translate("cli", "Indica los juegos o --all, no las dos cosas."));
    return ExitUsage;
  }
  AppState state;
  QString error;
  if (!OpenSession(state, true, error)) {
    Complain(error);
    return ExitFailed;
  }
  QList<qint32> games;
  if (parser.isSet(all)) {
    for (qint32 i = 0; i < state.GameList.size(); ++i) games.append(i);
  } else {
    for (const QString& name : names) {
      const qint32 i = FindGame(state.GameList, name);
      if (i < 0) return ExitUsage;
      if (!games.contains(i)) games.append(i);
    }
  }
  TerminalPrompts prompts(parser.isSet(QStringLiteral("yes")));
  int result = ExitDone;
  for (const qint32 i : games) result = WorseExit(result, BackUp(state, prompts, i, parser.isSet(all)));
  return result;
}
