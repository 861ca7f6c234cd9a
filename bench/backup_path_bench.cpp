// The backup the program makes when a game ends (BackupGame: the game list, the record, the
// listing, the archive, its flush and rename, the game list saved again), timed against
// archive_bench's pack of the same folder (listing, archive, flush, rename), paired run by run.
// Run it through bench/sorvane_backup_bench.sh, which sets up a throw-away home with one game.
//
//   backup_path_bench RUNS
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "benchtiming.h"
#include "common/errors.h"
#include "engine/appstate.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"
#include "engine/savefiles.h"
#include "engine/teststeps.h"
#include "engine/zip/zipwriter.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? atoi(argv[1]) : 5;
  using benchtiming::median;
  std::vector<double> total, toRename, pack;
  try {
    for (int i = 0; i < runs; ++i) {
      AppState state;
      LocateConfig(state);
      LoadConfig(state);
      state.Config.DataFolder = DefaultDataFolder();
      LoadGameList(state);
      FileCloudArchives(state, ListCloudArchives(state.Config.CloudFolder));
      if (state.GameList.isEmpty()) throw EFileError(QStringLiteral("no game in the list"));
      const QString saves = state.GameList[0].SaveFolder, cloud = state.Config.CloudFolder;
      auto ours = [&] {
        QElapsedTimer timer;
        timer.start();
        double written = 0;
        // The last step before the archive is flushed and renamed into place.
        SetStepHookForTesting([&](const char* step) {
          if (QByteArray(step) == "archive-written") written = double(timer.nsecsElapsed()) / 1e6;
        });
        BackupGame(state, 0);
        total.push_back(double(timer.nsecsElapsed()) / 1e6);
        toRename.push_back(written);
        SetStepHookForTesting({});
      };
      auto bare = [&] {
        const QString archive = cloud + "/bare.zip";
        QElapsedTimer timer;
        timer.start();
        WriteArchive(archive, ListSaveFiles(saves));
        pack.push_back(double(timer.nsecsElapsed()) / 1e6);
        QFile::remove(archive);
      };
      if (i % 2 == 0) {
        ours();
        bare();
      } else {
        bare();
        ours();
      }
      // Every backup is a new archive: the cloud folder is emptied between runs.
      for (const QString& f : QDir(cloud).entryList(QDir::Files | QDir::Hidden)) QFile::remove(cloud + '/' + f);
    }
  } catch (const SorvaneError& e) {
    fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  const double p = median(pack);
  printf("backup path, median of %d paired runs\n", runs);
  printf("  archive_bench pack (list, pack, flush, rename)   %9.1f ms\n", p);
  printf("  BackupGame, call to archive written (pre-flush)  %9.1f ms\n", median(toRename));
  printf("  BackupGame, call to return (flush, rename, list) %9.1f ms  = %.2fx pack\n", median(total),
         median(total) / p);
  return 0;
}
