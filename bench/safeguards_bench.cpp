// What the unsynced-change check adds to a restore question: over a save folder of 10,000 files
// (100 folders of 100), by times (NewestChangeAfter, for folders without a known match) and by
// content (NewestUnsyncedChange, the folder's digest against its match), once with no file changed
// (every file looked at, nothing found) and once with one changed, next to ListSaveFiles (what a
// backup lists) for scale. Warm page cache, as right after the sweep that found the archive.
// Run: build/bench/safeguards_bench [runs]   (prints medians; nothing is asserted)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "engine/lineage.h"
#include "engine/savefiles.h"
#include "engine/unsyncedchanges.h"

namespace {
double lastCpu = 0;  // CPU milliseconds of the last measured call

double wallMs(const std::function<void()>& f) {
  const std::clock_t c0 = std::clock();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  lastCpu = 1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC;
  return wall;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  QTemporaryDir save;
  const QDateTime old = QDateTime::currentDateTime().addDays(-10);
  for (int d = 0; d < 100; ++d) {
    QDir().mkpath(save.path() + QStringLiteral("/slot%1").arg(d));
    for (int f = 0; f < 100; ++f) {
      QFile file(save.path() + QStringLiteral("/slot%1/part%2.sav").arg(d).arg(f));
      file.open(QIODevice::WriteOnly);
      file.write("x");
      file.setFileTime(old, QFileDevice::FileModificationTime);
    }
  }
  const TDateTime lastSave = FromQDateTime(QDateTime::currentDateTime().addDays(-1));
  // With a known match the folder's content decides: every file is read for its CRC-32.
  RGameList game;
  game.Process = QStringLiteral("game.exe");
  game.SaveFolder = save.path();
  game.LastSave = lastSave;
  game.LastDigest = SaveFolderDigest(save.path()).value_or(QString());
  std::vector<double> none, one, listing, noneCpu, listingCpu, sameContent, changedContent;
  size_t sink = 0;
  for (int r = 0; r < runs; ++r) {
    none.push_back(wallMs([&] { sink += NewestChangeAfter(save.path(), lastSave).has_value(); }));
    noneCpu.push_back(lastCpu);
    sameContent.push_back(wallMs([&] { sink += NewestUnsyncedChange(game).has_value(); }));
    listing.push_back(wallMs([&] { sink += size_t(ListSaveFiles(save.path()).size()); }));
    listingCpu.push_back(lastCpu);
  }
  QFile changed(save.path() + "/slot57/part42.sav");
  changed.open(QIODevice::Append);
  changed.write("y");
  changed.close();
  for (int r = 0; r < runs; ++r) {
    one.push_back(wallMs([&] { sink += NewestChangeAfter(save.path(), lastSave).has_value(); }));
    changedContent.push_back(wallMs([&] { sink += NewestUnsyncedChange(game).has_value(); }));
  }
  std::printf("unsynced check: 10000 files in 100 folders, median of %d runs (sink %zu)\n", runs, sink % 10);
  std::printf("  nothing changed after LastSave     %8.2f ms wall %8.2f ms cpu   (target well under 50 ms)\n",
              median(none), median(noneCpu));
  std::printf("  one file changed                   %8.2f ms wall\n", median(one));
  std::printf("  by content, nothing changed        %8.2f ms wall\n", median(sameContent));
  std::printf("  by content, one file changed       %8.2f ms wall\n", median(changedContent));
  std::printf("  ListSaveFiles (for scale)          %8.2f ms wall %8.2f ms cpu\n", median(listing),
              median(listingCpu));
  return 0;
}
