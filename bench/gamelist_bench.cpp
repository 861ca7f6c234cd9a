// Figures of the game list's save and reading-again with 50,000 games, as both programs edit it.
// Each line is the median of the runs (wall and CPU time):
//   own save      the tray records a backup (LastSave and match of one game); nobody else wrote
//   merged save   the same after the command line disabled another game: the file is read again
//                 and this program's changes applied to it field by field
//   refresh       the tray takes in the command line's change without writing (before a judgement)
// Run: build/bench/gamelist_bench [runs] [games]   (prints medians; nothing is asserted)
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchtiming.h"
#include "engine/gameliststore.h"

namespace {
using namespace benchtiming;

QString Hex(qsizetype i, char fill, int width) {
  return QString::number(i, 16).rightJustified(width, QLatin1Char(fill));
}

void Report(const char* what, const std::vector<Sample>& samples) {
  std::vector<double> wall, cpu;
  for (const Sample& s : samples) wall.push_back(s.wallMs), cpu.push_back(s.cpuMs);
  std::printf("%-14s median %8.1f ms wall %8.1f ms CPU  (max wall %.1f ms, %zu runs)\n", what, median(wall),
              median(cpu), *std::max_element(wall.begin(), wall.end()), samples.size());
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const qsizetype games = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50000;
  QTemporaryDir dir;
  AppState tray;
  tray.Config.DataFolder = dir.path() + "/data";
  for (qsizetype i = 0; i < games; ++i) {
    RGameList g;
    g.Name = QStringLiteral("Game number %1").arg(i);
    g.Process = QStringLiteral("game%1.exe").arg(i);
    g.SaveFolder = QStringLiteral("/home/player/.local/share/games/game%1/saves").arg(i);
    g.LastSave = 45000.0 + double(i) / 1440.0;
    g.LastArchiveId = Hex(i, 'a', 32);
    g.LastDigest = Hex(i, 'd', 64);
    g.LastLineage = {Hex(i + 1, 'b', 32), Hex(i + 2, 'c', 32)};
    tray.GameList.append(g);
  }
  const Sample first = measure([&] { SaveGameList(tray); });
  std::printf("%lld games; first write %.1f ms wall\n", static_cast<long long>(games), first.wallMs);

  AppState cli;
  cli.Config = tray.Config;
  std::vector<Sample> own, merged, refresh;
  for (int r = 0; r < runs; ++r) {
    const qsizetype k = (r * 7919) % games;
    tray.GameList[k].LastSave += 1.0 / 1440.0;
    tray.GameList[k].LastArchiveId = Hex(r, 'e', 32);
    own.push_back(measure([&] { SaveGameList(tray); }));

    LoadGameList(cli);
    cli.GameList[(k + 1) % games].Enabled = !cli.GameList[(k + 1) % games].Enabled;
    SaveGameList(cli);
    tray.GameList[k].LastSave += 1.0 / 1440.0;
    merged.push_back(measure([&] { SaveGameList(tray); }));

    LoadGameList(cli);
    cli.GameList[(k + 2) % games].Name += u'!';
    SaveGameList(cli);
    refresh.push_back(measure([&] { RefreshGameList(tray); }));
  }
  Report("own save", own);
  Report("merged save", merged);
  Report("refresh", refresh);
  return 0;
}
