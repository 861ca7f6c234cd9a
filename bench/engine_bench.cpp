// Figures of the engine's timer work: one cloud-folder sweep over 10,000 archives against 500
// games, and one process poll against a bare loop that only reads /proc/*/cmdline.
// Run: build/bench/engine_bench [runs]   (prints medians; nothing is asserted)
// The reference loop is written with the raw system calls on purpose: it is the cheapest way to
// read every command line, so the poll is measured against the strictest baseline. Benchmarks are
// no layer of the product.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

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

#include "benchtiming.h"
#include "common/archivename.h"
#include "engine/cloudsweep.h"
#include "engine/processmonitor.h"
#include "platform/processes.h"

namespace {
using namespace benchtiming;

class SilentPrompts : public UserPrompts {
 public:
  int asked = 0;
  bool AskYesNo(const QString&, const QString&) override {
    ++asked;
    return false;
  }
  bool AskYesNoDefaultNo(const QString& caption, const QString& text) override {
    return AskYesNo(caption, text);
  }
  void ShowError(const QString&, const QString&) override {}
  void ShowMessage(const QString&, const QString&, TMsgKind) override {}
  void RequestShutdown() override {}
};

// The cheapest honest way to look at every process: list /proc, read each command line once.
size_t bareProcLoop() {
  size_t bytes = 0;
  char buf[4096], path[300];
  DIR* d = opendir("/proc");
  if (d == nullptr) return 0;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::snprintf(path, sizeof path, "/proc/%s/cmdline", e->d_name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) bytes += size_t(n);
    close(fd);
  }
  closedir(d);
  return bytes;
}

void benchSweep(int runs) {
  QTemporaryDir cloud;
  AppState state;
  state.Config.CloudFolder = cloud.path();
  for (int g = 0; g < 500; ++g) {
    RGameList game;
    game.Name = QStringLiteral("Game %1").arg(g);
    game.Process = QStringLiteral("game-%1.exe").arg(g);
    game.LastSave = EncodeDateTime({2030, 1, 1, 0, 0});  // newer than every archive: no question
    state.GameList.append(game);
  }
  for (int i = 0; i < 10000; ++i) {
    const TDateTime t = EncodeDateTime({2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60});
    QFile f(cloud.path() + u'/' + BackupFileName(QStringLiteral("game-%1.exe").arg(i % 500), t));
    f.open(QIODevice::WriteOnly);
  }
  SilentPrompts prompts;
  std::vector<double> first, firstCpu, again, againCpu, asking, askingCpu;
  for (int r = 0; r < runs; ++r) {
    for (RGameList& g : state.GameList) g.Backups.clear();
    const Sample a = measure([&] { CheckCloudFolder(state, prompts); });
    const Sample b = measure([&] { CheckCloudFolder(state, prompts); });
    first.push_back(a.wallMs);
    firstCpu.push_back(a.cpuMs);
    again.push_back(b.wallMs);
    againCpu.push_back(b.cpuMs);
  }
  for (RGameList& g : state.GameList) g.LastSave = 0;
  for (int r = 0; r < runs; ++r) {
    const Sample c = measure([&] { CheckCloudFolder(state, prompts); });
    asking.push_back(c.wallMs);
    askingCpu.push_back(c.cpuMs);
  }
  size_t filed = 0;
  for (const RGameList& g : state.GameList) filed += size_t(g.Backups.size());
  std::printf("sweep: 10000 archives, 500 games, %zu dates filed, median of %d runs\n", filed, runs);
  std::printf("  first sweep (Backups empty)        %8.2f ms wall %8.2f ms cpu   (target < 20 ms)\n",
              median(first), median(firstCpu));
  std::printf("  later sweep (Backups already full) %8.2f ms wall %8.2f ms cpu\n", median(again),
              median(againCpu));
  std::printf("  sweep asking all 500 games (no)    %8.2f ms wall %8.2f ms cpu   (500 question texts)\n",
              median(asking), median(askingCpu));
}

void benchPoll(int runs) {
  AppState state;
  for (int g = 0; g < 500; ++g) {
    RGameList game;
    game.Name = QStringLiteral("Game %1").arg(g);
    game.Process = QStringLiteral("not-running-%1.exe").arg(g);
    state.GameList.append(game);
  }
  const size_t processes = platform::RunningProcessNames().size();
  std::vector<double> pollWall, pollCpu, bareWall, bareCpu;
  size_t sink = 0;
  for (int r = 0; r < runs; ++r) {  // paired and alternating, so drift hits both alike
    const Sample b = measure([&] { sink += bareProcLoop(); });
    const Sample p = measure([&] { sink += size_t(CheckRunning(state).size()); });
    bareWall.push_back(b.wallMs);
    bareCpu.push_back(b.cpuMs);
    pollWall.push_back(p.wallMs);
    pollCpu.push_back(p.cpuMs);
  }
  std::vector<double> ratios;
  for (int r = 0; r < runs; ++r) ratios.push_back(pollWall[r] / bareWall[r]);
  // clock() ticks coarsely on some systems; the CPU ratio is taken from the medians.
  std::printf("poll: %zu processes, 500 games, median of %d paired runs (sink %zu)\n", processes, runs,
              sink % 10);
  std::printf("  bare loop reading /proc/*/cmdline  %8.3f ms wall %8.3f ms cpu\n", median(bareWall),
              median(bareCpu));
  std::printf("  CheckRunning (whole poll)          %8.3f ms wall %8.3f ms cpu\n", median(pollWall),
              median(pollCpu));
  std::printf(
      "  poll / bare loop                   %8.2fx wall (median of paired ratios) %5.2fx cpu (medians)"
      "   (target <= 1.2x)\n",
      median(ratios), median(pollCpu) / std::max(median(bareCpu), 1e-9));
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;
  benchSweep(std::min(runs, 21));
  benchPoll(std::max(runs, 101));
  return 0;
}
