// Packs a folder into an archive or extracts an archive into a folder with Sorvane's ZIP layer,
// the way a backup and a restore do, and prints the wall time. run_archive_bench.sh pairs it with
// Info-ZIP zip and unzip on the same data.
//
//   archive_bench pack FOLDER ARCHIVE.zip
//   archive_bench unpack ARCHIVE.zip FOLDER
//   archive_bench restore ARCHIVE.zip FOLDER  (a restore's whole path: extracted beside FOLDER,
//                                              flushed to the disk, swapped in, old copy removed)
//   archive_bench list FOLDER  (only the listing a backup starts with)
//   archive_bench idle        (starts and stops: the resident memory the others are measured above)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "common/errors.h"
#include "engine/foldercontents.h"
#include "engine/savefiles.h"
#include "engine/zip/zipreader.h"
#include "engine/zip/zipwriter.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 2 && strcmp(argv[1], "idle") == 0) return 0;
  const bool list = argc == 3 && strcmp(argv[1], "list") == 0;
  const char* modes[] = {"pack", "unpack", "restore"};
  if (!list && (argc != 4 || std::none_of(std::begin(modes), std::end(modes),
                                           [&](const char* m) { return strcmp(argv[1], m) == 0; }))) {
    fprintf(stderr,
            "usage: %s pack FOLDER ARCHIVE.zip | unpack ARCHIVE.zip FOLDER | restore ARCHIVE.zip FOLDER | "
            "list FOLDER | idle\n",
            argv[0]);
    return 2;
  }
  QString from = QString::fromLocal8Bit(argv[2]), to = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  QElapsedTimer timer;
  timer.start();
  try {
    if (list) {
      const qsizetype n = ListSaveFiles(from).size();
      printf("list %lld files ", static_cast<long long>(n));
    } else if (strcmp(argv[1], "pack") == 0) {
      WriteArchive(to, ListSaveFiles(from));
    } else if (strcmp(argv[1], "unpack") == 0) {
      ExtractAll(from, to);
    } else {
      const QStringList warnings = ReplaceFolderContents(to, from, LinkRules());
      for (const QString& w : warnings) fprintf(stderr, "%s\n", qPrintable(w));
    }
  } catch (const SorvaneError& e) {
    fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  printf("%s %.3f s\n", argv[1], double(timer.nsecsElapsed()) / 1e9);
  return 0;
}
