// sorvane restore GAME [--archive NAME | --if-newer] [--yes] and sorvane undo GAME [--yes]: the restores of the
// tray program, with its questions put on the terminal.
#include <QCoreApplication>

#include "cli/cloudtexts.h"
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/exitcodes.h"
#include "cli/gamelookup.h"
#include "cli/output.h"
#include "cli/session.h"
#include "cli/terminalprompts.h"
#include "common/errors.h"
#include "engine/cloudarchive.h"
#include "engine/cloudsweep.h"
#include "engine/cloudstate.h"
#include "engine/processmonitor.h"
#include "engine/restore.h"
#include "engine/undorestore.h"

namespace {
QString rsNotFromThisSave() {
  return QCoreApplication::translate(
      "cli",
      "Atención: %1 no parte de la partida de este ordenador (otro ordenador guardó aparte, o es una copia "
      "anterior). Lo que tiene la carpeta ahora queda solo en la copia de seguridad de este ordenador.");
}
QString rsGameRunning() {
  return QCoreApplication::translate("cli", "\"%1\" se está jugando: no se toca su carpeta de partidas.");
}

// The position in Backups of the archive named Name, letter case ignored; -1 after listing them.
qint32 FindArchive(const RGameList& Game, const QString& Name) {
  for (qint32 i = 0; i < Game.Backups.size(); ++i)
    if (GameArchiveName(Game, Game.Backups[i]).compare(Name, Qt::CaseInsensitive) == 0) return i;
  Complain(QCoreApplication::translate("cli", "\"%1\" no tiene ningún archivo \"%2\". Sus archivos:").arg(Game.Name, Name));
  for (const TDateTime t : Game.Backups) Complain(QStringLiteral("  ") + GameArchiveName(Game, t));
  return -1;
}

// Whether the archive is not this folder's save nor descends from it, as far as records tell.
bool StrayFromThisSave(AppState& State, const RGameList& Game, TDateTime Time) {
  if (Game.LastArchiveId.isEmpty()) return false;
  const RArchiveRecord* r = State.Records.Record(State.Config.CloudFolder, GameArchiveName(Game, Time));
  return r && r->Id != Game.LastArchiveId && !r->DescendsFrom(Game.LastArchiveId);
}

int Refusal(const TerminalPrompts& Prompts) {
  if (Prompts.Refused()) Complain(rsNoTerminal());
  return ExitRefused;
}
}  // namespace

int RunRestore(const QStringList& Args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate(
      "cli", "Restaura la partida de un juego desde un archivo de la carpeta de la nube (por defecto, el que "
             "ofrecería el programa de la bandeja, o el más reciente)."));
  const QCommandLineOption archive(QStringLiteral("archive"),
                                   QCoreApplication::translate("cli", "El archivo que se restaura."),
                                   QStringLiteral("NAME"));
  // For a launcher's command before the game starts: nothing to do is no failure.
  const QCommandLineOption ifNewer(QStringLiteral("if-newer"),
                                   QCoreApplication::translate("cli", "Solo si la nube tiene una partida más reciente que "
                                                                      "la de este ordenador; si no, no hace nada."));
  parser.addOptions({archive, ifNewer, YesOption()});
  parser.addPositionalArgument(QStringLiteral("GAME"), QCoreApplication::translate("cli", "Nombre o proceso del juego."));
  if (const int code = ParseCommand(parser, QStringLiteral("restore"),
                                    QStringLiteral("GAME [--archive NAME | --if-newer] [--yes]"), Args);
      code >= 0)
    return code;
  if (parser.isSet(archive) && parser.isSet(ifNewer)) {
    Complain(QCoreApplication::translate("cli", "Consulta «sorvane %1 --help».").arg(QStringLiteral("restore")));
    return ExitUsage;
  }
  AppState state;
  int code = ExitDone;
  const qint32 index = OpenOneGame(parser, state, true, code);
  if (index < 0) return code;
  const RGameList game = state.GameList[index];
  if (parser.isSet(ifNewer)) {
    const RCloudState judged = JudgeCloudState(state, index);
    if (judged.State == TCloudState::Diverged) {
      Complain(DivergedNothingRestored(game, judged.Archive));
      return ExitRefused;
    }
    if (judged.State != TCloudState::NewerInCloud) {
      Say(QCoreApplication::translate("cli", "\"%1\" no tiene una partida más reciente en la nube.").arg(game.Name));
      return ExitDone;
    }
  }
  if (game.Backups.isEmpty()) {
    Complain(QCoreApplication::translate("cli", "\"%1\" no tiene archivos en la carpeta de la nube.").arg(game.Name));
    return ExitFailed;
  }
  qint32 backup;
  if (parser.isSet(archive)) {
    backup = FindArchive(game, parser.value(archive));
    if (backup < 0) return ExitUsage;
  } else {
    const RCloudState judged = JudgeCloudState(state, index);
    backup = judged.Archive != 0.0 ? qint32(game.Backups.indexOf(judged.Archive)) : NewestBackup(game.Backups);
  }
  if (IsProcessRunning(RunningProcessSet(), game.Process)) {
    Complain(rsGameRunning().arg(game.Name));
    return ExitRefused;
  }
  const TDateTime time = game.Backups[backup];
  if (StrayFromThisSave(state, game, time)) Complain(rsNotFromThisSave().arg(GameArchiveName(game, time)));

  TerminalPrompts prompts(parser.isSet(QStringLiteral("yes")));
  bool made = false;
  state.JobEnded = [&made](const RJobEnd& End) { made = !End.Failed; };
  try {
    RestoreGame(state, prompts, index, backup);
  } catch (const SorvaneError& e) {
    Complain(e.Text());
    return ExitFailed;
  }
  if (prompts.Refused() || prompts.Declined()) return Refusal(prompts);
  if (!made) return ExitFailed;
  Say(QCoreApplication::translate("cli", "Restaurado \"%1\" desde %2. Se deshace con «sorvane undo».")
          .arg(game.Name, GameArchiveName(game, time)));
  return ExitDone;
}

int RunUndo(const QStringList& Args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate(
      "cli", "Deshace la última restauración hecha en este ordenador, que ha de ser la del juego indicado."));
  parser.addOption(YesOption());
  parser.addPositionalArgument(QStringLiteral("GAME"), QCoreApplication::translate("cli", "Nombre o proceso del juego."));
  if (const int code = ParseCommand(parser, QStringLiteral("undo"), QStringLiteral("GAME [--yes]"), Args); code >= 0)
    return code;
  AppState state;
  int code = ExitDone;
  const qint32 index = OpenOneGame(parser, state, false, code);
  if (index < 0) return code;
  const std::optional<TUndoRestore> undo = LastRestoreUndo(state);
  if (!undo) {
    Complain(QCoreApplication::translate("cli", "No hay ninguna restauración que deshacer."));
    return ExitFailed;
  }
  // Only the newest safety copy of all is undone, as in the tray program's menu.
  if (undo->GameIndex != index) {
    Complain(QCoreApplication::translate("cli", "La última restauración fue de \"%1\", no de \"%2\".")
                 .arg(state.GameList[undo->GameIndex].Name, state.GameList[index].Name));
    return ExitRefused;
  }
  if (IsProcessRunning(RunningProcessSet(), state.GameList[index].Process)) {
    Complain(rsGameRunning().arg(state.GameList[index].Name));
    return ExitRefused;
  }
  TerminalPrompts prompts(parser.isSet(QStringLiteral("yes")));
  try {
    UndoLastRestore(state, prompts);
  } catch (const SorvaneError& e) {
    Complain(e.Text());
    return ExitFailed;
  }
  if (prompts.Refused() || prompts.Declined()) return Refusal(prompts);
  // The undo takes a copy of its own first: the newest copy is no longer the one undone.
  const std::optional<TUndoRestore> after = LastRestoreUndo(state);
  if (prompts.Told() || !after || after->Snapshot.Path == undo->Snapshot.Path) return ExitFailed;
  Say(QCoreApplication::translate("cli", "Deshecha la última restauración de \"%1\".").arg(state.GameList[index].Name));
  return ExitDone;
}
