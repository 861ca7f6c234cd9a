// Runs one backup or restore as a program of its own, so that tests can kill it hard (SIGKILL) at
// a named step and look at what it leaves behind.
//   archive_worker backup SAVEFOLDER ARCHIVE N [moves]
//   archive_worker restore SAVEFOLDER ARCHIVE N [moves]
//   archive_worker game-restore DATAFOLDER CLOUDFOLDER N: the first game of the game list in
//     DATAFOLDER gets its newest archive in CLOUDFOLDER, as the program restores it
// N: the program kills itself when it reaches its N-th step (counting from 0); -1 never. Every step
// reached is printed on its own line before that. Exit code 0: done; 1: an error (printed).
#include <signal.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "common/errors.h"
#include "engine/cloudsweep.h"
#include "engine/foldercontents.h"
#include "engine/gameliststore.h"
#include "engine/restore.h"
#include "engine/savefiles.h"
#include "engine/teststeps.h"
#include "engine/zip/zipwriter.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) return 2;
  const int killAt = args[4].toInt();
  int reached = 0;
  SetStepHookForTesting([&](const char* step) {
    std::printf("%s\n", step);
    std::fflush(stdout);
    if (reached++ == killAt) ::raise(SIGKILL);
  });
  if (args.size() > 5 && args[5] == "moves") SetFolderExchangeForTesting(false);
  try {
    if (args[1] == "game-restore") {
      AppState state;
      state.Config.DataFolder = args[2];
      state.Config.CloudFolder = args[3];
      LoadGameList(state);
      FileCloudArchives(state, ListCloudArchives(args[3]));
      if (state.GameList.isEmpty()) return 2;
      DoRestoreGame(state, 0, NewestBackup(state.GameList[0].Backups));
    } else if (args[1] == "backup") {
      WriteArchive(args[3], ListSaveFiles(args[2]), ZipWriteOptions{1});
    } else {
      for (const QString& warning : ReplaceFolderContents(args[2], args[3], LinkRules()))
        std::printf("warning: %s\n", warning.toUtf8().constData());
    }
  } catch (const SorvaneError& e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
  return 0;
}
