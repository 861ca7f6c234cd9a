// sorvane: the tray program's games, backups and restores from a terminal or a script.
#include <QCoreApplication>
#include <QMap>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/exitcodes.h"
#include "cli/output.h"
#include "common/constants.h"
#include "common/i18n.h"
#include "engine/configstore.h"
#include "engine/teststeps.h"
#include "platform/environment.h"

namespace {
// Translated at each call rather than kept in a constant, because the language is settled only
// once main() has run its first steps.
QString Usage() {
  return QCoreApplication::translate(
      "cli",
      "Uso: sorvane ORDEN [opciones]\n"
      "Copias de seguridad de partidas guardadas en la carpeta de la nube, con los ajustes y la lista de juegos "
      "del programa de la bandeja.\n\n"
      "Órdenes:\n"
      "  list [--json]                        los juegos y cómo están respecto a la nube\n"
      "  backup GAME... | --all               hace copias de seguridad\n"
      "  restore GAME [--archive NAME | --if-newer] [--yes]  restaura una partida de la nube\n"
      "  undo GAME [--yes]                    deshace la última restauración\n"
      "  add --name NAME --process PROCESS --save-folder DIR [--yes]  añade un juego\n"
      "  remove GAME                          quita un juego de la lista\n"
      "  enable GAME, disable GAME            activa o desactiva un juego\n"
      "  wrap [--game GAME] [--restore ask|always|never] [--yes] -- COMMAND [ARGS...]\n"
      "                                       ejecuta un juego entre una restauración y una copia\n\n"
      "GAME es el nombre del juego o el de su proceso. «sorvane ORDEN --help» explica cada orden.\n");
}

// Tests stop the program hard at a named step of a long file operation, to show that the next
// command finishes or undoes what it left: SORVANE_STOP_AT_STEP=STEP, or STEP:N for its N-th time
// (from 0).
void StopAtStepForTesting() {
  const std::optional<std::string> stop = platform::GetEnv("SORVANE_STOP_AT_STEP");
  // Unset and empty both leave the hook uninstalled, which is the normal run.
  if (!stop || stop->empty()) return;
  const QString text = QString::fromStdString(*stop);
  const QString step = text.section(u':', 0, 0);
  // Without ":N" the section is empty and toInt() gives 0, which means the first time.
  const int at = text.section(u':', 1, 1).toInt();
  // The lambda is mutable because it keeps its own count between calls. The count rises only when
  // the name matches, so other steps do not use it up: with STEP:2 the matches at 0 and 1 pass and
  // the third one kills.
  SetStepHookForTesting([step, at, reached = 0](const char* name) mutable {
    // SIGKILL cannot be caught, so no destructor or cleanup runs and the files stay exactly as the
    // step left them.
    if (step == QLatin1String(name) && reached++ == at) ::raise(SIGKILL);
  });
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Installed before a command can run, so that no step goes by uncounted.
  StopAtStepForTesting();
  QCoreApplication::setApplicationName(ProgramName);
  QCoreApplication::setOrganizationName(MakerName);
  // The tray program's catalogues, beside both programs.
  SetCatalogueLocation(QCoreApplication::applicationDirPath() + QStringLiteral("/languages"), ProgramName);
  ApplyAutomaticLanguage({});
  InitializeI18N();

  // The first argument is the program's own name.
  const QStringList args = app.arguments().mid(1);
  // Enabling and disabling share one function and differ in the flag bound here.
  const QMap<QString, std::function<int(const QStringList&)>> commands{
      {QStringLiteral("list"), RunList},
      {QStringLiteral("backup"), RunBackup},
      {QStringLiteral("restore"), RunRestore},
      {QStringLiteral("undo"), RunUndo},
      {QStringLiteral("add"), RunAdd},
      {QStringLiteral("remove"), RunRemove},
      {QStringLiteral("enable"), [](const QStringList& a) { return RunEnable(a, true); }},
      {QStringLiteral("disable"), [](const QStringList& a) { return RunEnable(a, false); }},
      {QStringLiteral("wrap"), RunWrap},
  };
  // Missing words are an error: the usage goes to stderr with ExitUsage, while a request for help
  // prints it on stdout and succeeds.
  if (args.isEmpty()) {
    Complain(Usage());
    return ExitUsage;
  }
  // Only the first word is looked at, so "sorvane list --help" falls through to the command, which
  // explains its own options.
  if (args.first() == u"--help" || args.first() == u"-h" || args.first() == u"help") {
    std::fputs(Usage().toUtf8().constData(), stdout);
    return ExitDone;
  }
  // An unknown word must be caught before the call: looking it up with [] would give an empty
  // std::function, and calling that throws.
  const auto command = commands.constFind(args.first());
  if (command == commands.constEnd()) {
    Complain(QCoreApplication::translate("cli", "Orden desconocida: %1").arg(args.first()));
    Complain(Usage());
    return ExitUsage;
  }
  // Settings and list would otherwise be looked for, and written, at "/Sorvane".
  if (const QString why = NoDataFolderReason(); !why.isEmpty()) {
    // Tested after help and unknown commands, which need no data folder and so still answer
    // without one.
    Complain(why);
    return ExitFailed;
  }
  try {
    // The command's own name is dropped as well; in "sorvane backup --all" RunBackup receives just
    // "--all".
    return (*command)(args.mid(1));
  } catch (const std::exception& e) {
    // Last stop for exceptions a command lets through: a script gets ExitFailed and a message
    // rather than an aborted process.
    Complain(QString::fromUtf8(e.what()));
    return ExitFailed;
  }
}
