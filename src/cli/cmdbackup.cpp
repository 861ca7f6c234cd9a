// sorvane backup GAME... | --all: the backup the tray program makes when a game ends.
#include <QCoreApplication>

#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/exitcodes.h"
#include "cli/gamebackup.h"
#include "cli/gamelookup.h"
#include "cli/output.h"
#include "cli/session.h"
#include "cli/terminalprompts.h"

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
  if (!OpenSessionOrComplain(state, true)) return ExitFailed;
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
  // A restore cut short would otherwise be packed half-done, as the newest save.
  if (parser.isSet(all))
    SettleInterrupted(state);
  else
    for (const qint32 i : std::as_const(games)) SettleInterrupted(state, state.GameList[i].Process);
  TerminalPrompts prompts(parser.isSet(QStringLiteral("yes")));
  int result = ExitDone;
  for (const qint32 i : games) result = WorseExit(result, BackUpGame(state, prompts, i, parser.isSet(all)));
  return result;
}
