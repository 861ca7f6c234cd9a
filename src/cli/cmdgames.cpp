// sorvane add, remove, enable and disable: the game list as the add-game wizard and the
// manage-games window change it, under the same rules.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/exitcodes.h"
#include "cli/gamelookup.h"
#include "cli/output.h"
#include "cli/session.h"
#include "cli/terminalprompts.h"
#include "common/constants.h"
#include "common/errors.h"
#include "common/typedpath.h"
#include "engine/gamelistchanges.h"
#include "engine/gameliststore.h"
#include "engine/processowners.h"
#include "engine/savefolderrules.h"
#include "engine/typedfoldertexts.h"

namespace {
QCommandLineOption GameOption(const QString& Name, const QString& Value, const QString& Help) {
  return QCommandLineOption(Name, Help, Value);
}

int Save(AppState& State) {
  try {
    SaveGameList(State);
  } catch (const SorvaneError& e) {
    Complain(e.Text());
    return ExitFailed;
  }
  return ExitDone;
}

void AddGameArgument(QCommandLineParser& Parser) {
  Parser.addPositionalArgument(QStringLiteral("GAME"), QCoreApplication::translate("cli", "Nombre o proceso del juego."));
}
}  // namespace

int RunAdd(const QStringList& Args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate("cli", "Añade un juego a la lista."));
  const QCommandLineOption name = GameOption(QStringLiteral("name"), QStringLiteral("NAME"),
                                             QCoreApplication::translate("cli", "El nombre del juego."));
  const QCommandLineOption process = GameOption(QStringLiteral("process"), QStringLiteral("PROCESS"),
                                                QCoreApplication::translate("cli", "El nombre de su proceso (sin carpeta)."));
  const QCommandLineOption folder = GameOption(QStringLiteral("save-folder"), QStringLiteral("DIR"),
                                               QCoreApplication::translate("cli", "La carpeta de sus partidas guardadas."));
  parser.addOptions({name, process, folder, YesOption()});
  if (const int code = ParseCommand(parser, QStringLiteral("add"),
                                    QStringLiteral("--name NAME --process PROCESS --save-folder DIR [--yes]"), Args);
      code >= 0)
    return code;
  const QString gameName = parser.value(name).trimmed();
  const QString exe = parser.value(process).trimmed();
  if (gameName.isEmpty() || exe.isEmpty() || !parser.positionalArguments().isEmpty()) {
    Complain(QCoreApplication::translate("cli", "Indica --name, --process y --save-folder."));
    return ExitUsage;
  }
  if (exe.contains(u'/')) {
    Complain(QCoreApplication::translate("cli", "El proceso es el nombre del programa, sin carpeta: %1").arg(exe));
    return ExitUsage;
  }
  AppState state;
  if (!OpenSessionOrComplain(state, false)) return ExitFailed;
  if (const QString taken = ProcessTakenText(state.GameList, exe); !taken.isEmpty()) {
    Complain(taken);
    return ExitRefused;
  }
  // A second game of the same name could no longer be named on the command line.
  for (const RGameList& g : state.GameList)
    if (g.Name.compare(gameName, Qt::CaseInsensitive) == 0) {
      Complain(QCoreApplication::translate("cli", "Ya hay un juego llamado \"%1\".").arg(g.Name));
      return ExitRefused;
    }
  // The wizard's order: the expanded path, the rules (so a refused folder is never created), then
  // a folder that must be there.
  const QString path = ExpandTypedPath(parser.value(folder));
  if (path.isEmpty()) {
    Complain(rsSaveFolderEmpty());
    return ExitUsage;
  }
  if (!QDir::isAbsolutePath(path)) {
    Complain(rsFolderNotAbsolute().arg(path));
    return ExitUsage;
  }
  if (const QString refusal = SaveFolderRefusal(path, state.Config.CloudFolder, state.GameList); !refusal.isEmpty()) {
    Complain(refusal);
    return ExitRefused;
  }
  const QFileInfo info(path);
  const bool made = !info.exists();
  if (info.exists() && !info.isDir()) {
    Complain(rsFolderIsAFile().arg(path));
    return ExitRefused;
  }
  if (!info.exists()) {
    TerminalPrompts prompts(parser.isSet(QStringLiteral("yes")));
    if (!prompts.AskYesNo(ProgramName, rsCreateFolderQuestion().arg(path))) {
      if (prompts.Refused()) Complain(rsNoTerminal());
      return ExitRefused;
    }
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
      Complain(rsFolderNotCreated().arg(path));
      return ExitFailed;
    }
  }
  // The checks above read the list at start; the save checks again against the list as the file
  // holds it under its lock, where another program may have added the process or a folder meanwhile.
  try {
    AppendGame(state, gameName, exe, QDir::cleanPath(path));
  } catch (const EGameListRefused& e) {
    if (made) QDir().rmdir(path);  // only while still empty
    Complain(e.Text());
    return ExitRefused;
  } catch (const SorvaneError& e) {
    Complain(e.Text());
    return ExitFailed;
  }
  Say(QCoreApplication::translate("cli", "Añadido \"%1\" (%2).").arg(gameName, exe));
  return ExitDone;
}

int RunRemove(const QStringList& Args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate(
      "cli", "Quita un juego de la lista. Sus archivos de la carpeta de la nube y su carpeta de partidas se quedan."));
  AddGameArgument(parser);
  if (const int code = ParseCommand(parser, QStringLiteral("remove"), QStringLiteral("GAME"), Args); code >= 0)
    return code;
  AppState state;
  int code = ExitDone;
  const qint32 i = OpenOneGame(parser, state, false, code);
  if (i < 0) return code;
  const QString gameName = state.GameList[i].Name;
  state.GameList.removeAt(i);
  if (const int saved = Save(state); saved != ExitDone) return saved;
  Say(QCoreApplication::translate("cli", "Quitado \"%1\".").arg(gameName));
  return ExitDone;
}

int RunEnable(const QStringList& Args, bool Enable) {
  const QString command = Enable ? QStringLiteral("enable") : QStringLiteral("disable");
  QCommandLineParser parser;
  parser.setApplicationDescription(
      Enable ? QCoreApplication::translate("cli", "Activa un juego: vuelve a hacer copias y restauraciones.")
             : QCoreApplication::translate("cli", "Desactiva un juego: no se hacen copias ni restauraciones."));
  AddGameArgument(parser);
  if (const int code = ParseCommand(parser, command, QStringLiteral("GAME"), Args); code >= 0) return code;
  AppState state;
  int code = ExitDone;
  const qint32 i = OpenOneGame(parser, state, false, code);
  if (i < 0) return code;
  state.GameList[i].Enabled = Enable;
  if (const int saved = Save(state); saved != ExitDone) return saved;
  Say((Enable ? QCoreApplication::translate("cli", "Activado \"%1\".") : QCoreApplication::translate("cli", "Desactivado \"%1\"."))
          .arg(state.GameList[i].Name));
  return ExitDone;
}
