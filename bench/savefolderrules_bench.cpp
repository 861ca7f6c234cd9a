// What the save-folder rules cost for a long game list: 500 games, half in shallow folders of the
// home, half deep in Wine prefixes, every folder there. "all" is what the games window does on OK
// (one judge, every game judged); "one" is what the engine does before each job (a judge made for
// one game). Warm caches. Run: build/bench/savefolderrules_bench [runs]   (prints medians)
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/savefolderrules.h"

namespace {
double Ms(const auto& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  constexpr int kGames = 500;
  QTemporaryDir root;
  const QString home = root.path() + "/home";
  qputenv("HOME", home.toUtf8());
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) qunsetenv(v);
  const QString cloud = home + "/Dropbox/Sorvane";
  QDir().mkpath(cloud);
  TGameList games;
  for (int i = 0; i < kGames; ++i) {
    const QString folder =
        i % 2 ? home + QStringLiteral("/Games/Game%1/saves").arg(i)
              : home + QStringLiteral("/.local/share/Steam/steamapps/compatdata/%1/pfx/drive_c/users/"
                                      "steamuser/Saved Games/Game%1")
                           .arg(i);
    QDir().mkpath(folder);
    games.append({QStringLiteral("Game %1").arg(i), QStringLiteral("game%1.exe").arg(i), folder});
  }
  std::vector<double> all, one;
  int refused = 0;
  for (int r = 0; r < runs; ++r) {
    all.push_back(Ms([&] {
      const SaveFolderJudge judge(cloud, games);
      for (qsizetype i = 0; i < games.size(); ++i) refused += !judge.RefusalOfGame(i).isEmpty();
    }));
    one.push_back(Ms([&] { CheckSaveFolderOrRaise(cloud, games, r % kGames); }));
  }
  std::printf("games %d, runs %d, refused %d (must be 0)\n", kGames, runs, refused);
  std::printf("all: %.2f ms for the list, %.4f ms per game\n", Median(all), Median(all) / kGames);
  std::printf("one: %.2f ms for one game's check before a job\n", Median(one));
  return 0;
}
