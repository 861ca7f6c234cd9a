/*
 * Prepares an AppState for a command in a fixed order: settings first, then the game list, then
 * the archives found in the cloud folder, because each stage reads what the one before it filled
 * in. The functions are layers over this: some return the reason for a failure, others print it
 * and yield an exit code. Restores cut short are settled before a game is handed to the caller.
 */
#include "cli/session.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "cli/exitcodes.h"
#include "cli/gamelookup.h"
#include "cli/output.h"

#include "common/i18n.h"
#include "engine/cloudsweep.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"
#include "engine/interruptedwork.h"

void LoadSettings(AppState& State) {
  LocateConfig(State);
  LoadConfig(State);
  // With no language in the settings, the one chosen at startup stays.
  if (!State.Config.Language.isEmpty()) SetDefaultLang(State.Config.Language);
  // The command line never stores the settings: it only needs the data folder they imply.
  State.Config.DataFolder = DefaultDataFolder();
}

bool OpenSession(AppState& State, bool NeedCloud, QString& Error) {
  LoadSettings(State);
  return OpenGames(State, NeedCloud, Error);
}

bool OpenGames(AppState& State, bool NeedCloud, QString& Error) {
  LoadGameList(State);
  const QString cloud = State.Config.CloudFolder;
  if (cloud.isEmpty() || !QFileInfo(cloud).isDir()) {
    // A command that can do without the cloud goes on with the games loaded and no archives filed.
    if (!NeedCloud) return true;
    Error = cloud.isEmpty() ? rsCloudFolderNotSet() : rsCloudFolderDoesNotExist();
    return false;
  }
  FileCloudArchives(State, ListCloudArchives(cloud));
  return true;
}

bool OpenSessionOrComplain(AppState& State, bool NeedCloud) {
  QString error;
  if (OpenSession(State, NeedCloud, error)) return true;
  Complain(error);
  return false;
}

QStringList SettleInterrupted(AppState& State, const QString& Process) {
  // Settling needs the games, and this lets a command call it before it has opened a session.
  if (State.GameList.isEmpty()) LoadGameList(State);
  const QStringList notes = SettleInterruptedRestores(State, Process);
  for (const QString& note : notes) Complain(note);
  return notes;
}

qint32 OpenOneGame(const QCommandLineParser& Parser, AppState& State, bool NeedCloud, int& Code) {
  // Exactly one: a name with spaces that was not quoted arrives as several words and stops here.
  if (Parser.positionalArguments().size() != 1) {
    Complain(QCoreApplication::translate("cli", "Indica un juego."));
    Code = ExitUsage;
    return -1;
  }
  if (!OpenSessionOrComplain(State, NeedCloud)) {
    Code = ExitFailed;
    return -1;
  }
  const qint32 i = FindGame(State.GameList, Parser.positionalArguments().first());
  if (i < 0) {
    // FindGame has already told the user why, so only the code is set.
    Code = ExitUsage;
    return i;
  }
  // Comes after the lookup, which supplies the process name that limits the settling to this game.
  SettleInterrupted(State, State.GameList[i].Process);
  return i;
}
