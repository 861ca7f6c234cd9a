// Figures of the sweep once archives carry records: 10,000 archives of 500 games (20 per game, each
// descending from the one before), every game's folder matching its newest. The first sweep reads
// every record; later sweeps find them in the cache (name, size, modification time). The folder
// last changed an hour before, as between two sweeps of the timer; the last line is an unchanged
// sweep right after the folder changed, when its names are read and filed again.
// Run: build/bench/records_bench [runs]   (prints medians; nothing is asserted)
#include <sys/time.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchtiming.h"
#include "recordedcloud.h"
#include "common/archivename.h"
#include "engine/archiverecord.h"
#include "engine/cloudsweep.h"

namespace {
using namespace benchtiming;

class SilentPrompts : public UserPrompts {
 public:
  int asked = 0;
  bool AskYesNo(const QString&, const QString&) override { return ++asked, false; }
  bool AskYesNoDefaultNo(const QString&, const QString&) override { return ++asked, false; }
  int AskChoice(const QString&, const QString&, const QStringList&, int, int) override { return ++asked, -1; }
  void ShowError(const QString&, const QString&) override {}
  void ShowMessage(const QString&, const QString&, TMsgKind) override {}
  void RequestShutdown() override {}
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  QTemporaryDir cloud;
  AppState state;
  state.Config.CloudFolder = cloud.path();
  for (int g = 0; g < 500; ++g) {
    RGameList game;
    game.Name = QStringLiteral("Game %1").arg(g);
    game.Process = QStringLiteral("game-%1.exe").arg(g);
    TDateTime newest = 0.0;
    if (!recordedcloud::WriteGameArchives(cloud.path(), game, g, 20, newest)) return 1;
    game.LastSave = EncodeDateTime({2030, 1, 1, 0, 0});
    state.GameList.append(game);
  }
  // Sets the folder's modification time secondsAgo before now.
  const QByteArray folderPath = QFile::encodeName(cloud.path());
  auto touchFolder = [&](long secondsAgo) {
    timeval now{};
    gettimeofday(&now, nullptr);
    now.tv_sec -= secondsAgo;
    const timeval times[2] = {now, now};
    utimes(folderPath.constData(), times);
  };
  SilentPrompts prompts;
  std::vector<double> first, firstCpu, again, againCpu, fresh, freshCpu;
  qint64 reads = 0;
  for (int r = 0; r < runs; ++r) {
    state.Records = TRecordCache();
    state.SettledGames.clear();
    state.CloudListing = {};
    touchFolder(3600);
    for (RGameList& g : state.GameList) g.Backups.clear(), g.BackupFiles.clear();
    const Sample a = measure([&] { CheckCloudFolder(state, prompts); });
    reads = state.Records.Reads();
    const Sample b = measure([&] { CheckCloudFolder(state, prompts); });
    first.push_back(a.wallMs);
    firstCpu.push_back(a.cpuMs);
    again.push_back(b.wallMs);
    againCpu.push_back(b.cpuMs);
    touchFolder(0);
    CheckCloudFolder(state, prompts);
    const Sample c = measure([&] { CheckCloudFolder(state, prompts); });
    fresh.push_back(c.wallMs);
    freshCpu.push_back(c.cpuMs);
  }
  std::printf("sweep with records: 10000 archives, 500 games, %lld records read by the first sweep, "
              "%d questions, median of %d runs\n",
              static_cast<long long>(reads), prompts.asked, runs);
  std::printf("  first sweep (reads every record)   %8.2f ms wall %8.2f ms cpu   (target < 2000 ms)\n",
              median(first), median(firstCpu));
  std::printf("  unchanged sweep (cache)            %8.2f ms wall %8.2f ms cpu   (target < 20 ms)\n",
              median(again), median(againCpu));
  std::printf("  unchanged sweep, folder just changed %6.2f ms wall %8.2f ms cpu\n", median(fresh),
              median(freshCpu));
  return 0;
}
