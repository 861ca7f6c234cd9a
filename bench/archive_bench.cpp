// Packs a folder into an archive or extracts an archive into a folder with Sorvane's ZIP layer,
// the way a backup and a restore do, and prints the wall time. run_archive_bench.sh pairs it with
// Info-ZIP zip and unzip on the same data.
//
//   archive_bench pack FOLDER ARCHIVE.zip
//   archive_bench unpack ARCHIVE.zip FOLDER
//   archive_bench idle        (starts and stops: the resident memory the others are measured above)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

#include "common/errors.h"
#include "engine/savefiles.h"
#include "engine/zip/zipreader.h"
#include "engine/zip/zipwriter.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 2 && strcmp(argv[1], "idle") == 0) return 0;
  if (argc != 4 || (strcmp(argv[1], "pack") != 0 && strcmp(argv[1], "unpack") != 0)) {
    fprintf(stderr, "usage: %s pack FOLDER ARCHIVE.zip | unpack ARCHIVE.zip FOLDER | idle\n", argv[0]);
    return 2;
  }
  QString from = QString::fromLocal8Bit(argv[2]), to = QString::fromLocal8Bit(argv[3]);
  QElapsedTimer timer;
  timer.start();
  try {
    if (strcmp(argv[1], "pack") == 0)
      WriteArchive(to, ListSaveFiles(from));
    else
      ExtractAll(from, to);
  } catch (const SorvaneError& e) {
    fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  printf("%s %.3f s\n", argv[1], double(timer.nsecsElapsed()) / 1e9);
  return 0;
}
