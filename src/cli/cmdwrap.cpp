// sorvane wrap [--game GAME] [--restore ask|always|never] [--yes] -- COMMAND [ARGS...]: a game's
// launch with the newer save taken before and a backup after everything it started has ended.
#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/cloudtexts.h"
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/exitcodes.h"
#include "cli/gamebackup.h"
#include "cli/gamelookup.h"
#include "cli/output.h"
#include "cli/session.h"
#include "cli/terminalprompts.h"
#include "common/errors.h"
#include "engine/cloudarchive.h"
#include "engine/cloudstate.h"
#include "engine/processowners.h"
#include "engine/restore.h"
#include "engine/wrapmarker.h"
#include "platform/childreaper.h"
#include "platform/filelock.h"
#include "platform/processes.h"

namespace {
// What a shell returns for a command it cannot run.
constexpr int CannotRun = 127;

// How often the processes the command started are looked at until one is a game's.
constexpr int WatchIntervalMs = 250;
constexpr int WatchQuicklyFor = 240;  // looks, a minute
constexpr int WatchSlowEvery = 20;    // then one look in 20, every five seconds

// The one game whose process a word of the command names, as a path or a bare name: launchers
// pass the game's executable on (Steam's "%command%", "wine game.exe", Proton's "run game.exe").
// -1 when no word or several games' processes are named: the running processes tell then.
qint32 GameOfCommand(const TGameList& Games, const QStringList& Command) {
  qint32 found = -1;
  for (const QString& word : Command) {
    const QString name = QString::fromStdString(platform::ProcessName(QFile::encodeName(word).toStdString(), {}));
    if (name.isEmpty()) continue;
    const qint32 game = GameUsingProcess(Games, name);
    if (game < 0 || game == found) continue;
    if (found >= 0) return -1;
    found = game;
  }
  return found;
}

// The first game whose process runs among those the command started; -1 while none does.
qint32 GameAmongDescendants(const TGameList& Games) {
  for (const std::string& name : platform::DescendantProcessNames())
    if (const qint32 game = GameUsingProcess(Games, QString::fromStdString(name)); game >= 0) return game;
  return -1;
}

QString MarkerFile(const AppState& State, const QString& Process) {
  return WrapMarkerPath(State.Config, Process);
}

// The newer save of the cloud folder, as the sweep would offer it. ExitDone also when there is
// none or it was declined at the terminal: the game then starts on this computer's save.
int RestoreBefore(AppState& State, qint32 Index, const QString& Mode, bool Yes) {
  const RGameList& game = State.GameList[Index];
  const RCloudState judged = JudgeCloudState(State, Index);
  if (judged.State == TCloudState::Diverged) {
    Complain(DivergedNothingRestored(game, judged.Archive));
    return ExitDone;
  }
  if (judged.State != TCloudState::NewerInCloud || Mode == u"never") return ExitDone;
  TerminalPrompts prompts(Yes, Mode == u"always", true);
  try {
    RestoreGame(State, prompts, Index, qint32(game.Backups.indexOf(judged.Archive)));
  } catch (const SorvaneError& e) {
    Complain(e.Text());
    return ExitFailed;
  }
  // Without an answer the game would start on an older save and its backup would split the saves.
  if (prompts.Refused()) {
    Complain(rsNoTerminal());
    return ExitRefused;
  }
  return ExitDone;
}
}  // namespace

int RunWrap(const QStringList& Args) {
  QCommandLineParser parser;
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  parser.setApplicationDescription(QCoreApplication::translate(
      "cli", "Ejecuta un juego: antes restaura la partida más reciente de la nube, y al terminar el juego y todo "
             "lo que haya lanzado hace su copia de seguridad. Sale con el código del juego."));
  const QCommandLineOption gameOption(QStringLiteral("game"),
                                      QCoreApplication::translate("cli", "El juego (por defecto, el que nombra COMMAND o el primero de la lista cuyo proceso se ejecute)."),
                                      QStringLiteral("GAME"));
  const QCommandLineOption restore(QStringLiteral("restore"),
                                   QCoreApplication::translate("cli", "Si se restaura antes una partida más reciente: ask, always o never."),
                                   QStringLiteral("ask|always|never"), QStringLiteral("ask"));
  parser.addOptions({gameOption, restore, YesOption()});
  parser.addPositionalArgument(QStringLiteral("COMMAND"), QCoreApplication::translate("cli", "La orden que lanza el juego y sus argumentos."));
  if (const int code = ParseCommand(parser, QStringLiteral("wrap"),
                                    QStringLiteral("[--game GAME] [--restore ask|always|never] [--yes] -- COMMAND [ARGS...]"),
                                    Args);
      code >= 0)
    return code;
  const QStringList command = parser.positionalArguments();
  const QString mode = parser.value(restore);
  if (command.isEmpty() || !QStringList{"ask", "always", "never"}.contains(mode)) {
    Complain(QCoreApplication::translate("cli", "Consulta «sorvane %1 --help».").arg(QStringLiteral("wrap")));
    return ExitUsage;
  }
  const bool yes = parser.isSet(QStringLiteral("yes"));
  AppState state;
  if (!OpenSessionOrComplain(state, true)) return ExitFailed;
  qint32 index = parser.isSet(gameOption) ? FindGame(state.GameList, parser.value(gameOption))
                                          : GameOfCommand(state.GameList, command);
  if (index < 0 && parser.isSet(gameOption)) return ExitUsage;
  // Held to the end, backup included: the tray program leaves the game to this run meanwhile.
  // Another wrap of the same game holding it already changes nothing here.
  std::optional<platform::FileLock> marker;
  QString process;
  const auto take = [&](qint32 game) {
    process = state.GameList[game].Process;
    marker.emplace(QFile::encodeName(MarkerFile(state, process)).toStdString(), false);
  };
  if (index >= 0) {
    take(index);
    SettleInterrupted(state, process);
    if (state.GameList[index].Enabled)
      if (const int code = RestoreBefore(state, index, mode, yes); code != ExitDone) return code;
  }

  std::vector<std::string> argv;
  for (const QString& a : command) argv.push_back(QFile::encodeName(a).toStdString());
  std::string failure;
  // Known only once it runs, the game starts on the save it has: nothing can be restored first.
  int looks = 0;
  const auto watch = [&] {
    if (index >= 0) return false;
    // A game is found in its first moments; past a minute the poll's pace is enough.
    if (++looks > WatchQuicklyFor && looks % WatchSlowEvery != 0) return true;
    index = GameAmongDescendants(state.GameList);
    if (index >= 0) take(index);
    return index < 0;
  };
  int signal = 0;
  const int code = platform::RunAndReapDescendants(argv, failure, watch, WatchIntervalMs, &signal);
  if (code < 0) {
    Complain(QString::fromStdString(failure));
    return CannotRun;
  }
  // A crash or a kill still leaves the saves as they are: they are backed up all the same.
  if (signal != 0) {
    const char* abbreviation = sigabbrev_np(signal);
    Complain(QCoreApplication::translate("cli", "El juego terminó por la señal %1 (código de salida %2).")
                 .arg(abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation) : QString::number(signal))
                 .arg(code));
  }
  if (index < 0) {
    Complain(QCoreApplication::translate(
                 "cli", "Ningún juego de la lista se ha ejecutado con «%1»: no se ha hecho ninguna copia. Indica "
                        "el juego con --game.")
                 .arg(command.join(u' ')));
    return code;
  }
  // A restore before the game reads the list again: the game is found by its process.
  if (const qint32 played = GameUsingProcess(state.GameList, process); played < 0 || !state.GameList[played].Enabled)
    return code;

  // The list as it is now: the tray program or another command may have changed it meanwhile.
  AppState after;
  if (!OpenSessionOrComplain(after, true)) return code;
  const qint32 now = GameUsingProcess(after.GameList, process);
  if (now < 0) return code;
  SettleInterrupted(after, process);
  TerminalPrompts prompts(yes, false, true);
  BackUpGame(after, prompts, now, true);
  return code;
}
