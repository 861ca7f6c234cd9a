// The command-line program as a launcher or a script runs it, over 500 games with 10,000 archives
// (20 per game, each descending from the one before, every game up to date): how long
// `sorvane list` takes, start to end, and how much later a game starts under `sorvane wrap` than
// on its own when nothing needs restoring. Every figure includes starting the program.
// The first list after the cloud folder changed judges every game again; the others take the
// answers kept from it.
// Run: build/bench/cli_bench [runs]   (prints medians; nothing is asserted)
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "benchtiming.h"
#include "recordedcloud.h"
#include "common/archivename.h"
#include "engine/archiverecord.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"

namespace {
using namespace benchtiming;

// User and system time of the children that ended so far, in milliseconds.
double ChildrenCpuMs() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

qint64 NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Milliseconds from the start of the program to the moment the game printed its clock.
double StartDelay(const QString& program, const QStringList& args) {
  QProcess p;
  const qint64 before = NowNs();
  p.start(program, args);
  p.waitForFinished(-1);
  const qint64 started = QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0).toLongLong();
  return double(started - before) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (argc > 2) home.setAutoRemove(false);  // kept for a profiler: cli_bench RUNS keep
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share"));
  qputenv("LANG", "C");
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const QString sorvane = QCoreApplication::applicationDirPath() + "/../bin/sorvane";
  const QString cloud = home.path() + "/cloud";
  QDir().mkpath(cloud);
  QDir().mkpath(home.path() + "/.config/Sorvane");
  QFile settings(home.path() + "/.config/Sorvane/Sorvane.ini");
  if (!settings.open(QIODevice::WriteOnly)) return 1;
  settings.write("[Cloud]\nFolder=" + QFile::encodeName(cloud) + "\n");
  settings.close();

  AppState state;
  state.Config.DataFolder = DefaultDataFolder();
  state.Config.CloudFolder = cloud;
  for (int g = 0; g < 500; ++g) {
    RGameList game;
    game.Name = QStringLiteral("Game %1").arg(g);
    game.Process = QStringLiteral("game-%1.exe").arg(g);
    game.SaveFolder = home.path() + QStringLiteral("/saves/%1").arg(g);
    QDir().mkpath(game.SaveFolder);
    TDateTime newest = 0.0;
    if (!recordedcloud::WriteGameArchives(cloud, game, g, 20, newest)) return 1;
    game.LastSave = newest;
    state.GameList.append(game);
  }
  SaveGameList(state);

  std::vector<double> first, list, json, help, wrapped, alone, listCpu;
  for (int r = 0; r < runs + 1; ++r) {
    QProcess p;
    for (auto [args, into] : {std::pair{QStringList{"list"}, r == 0 ? &first : &list},
                              std::pair{QStringList{"list", "--json"}, &json},
                              std::pair{QStringList{"list", "--help"}, &help}}) {
      QElapsedTimer t;
      const double cpu = ChildrenCpuMs();
      t.start();
      p.start(sorvane, args);
      p.waitForFinished(-1);
      into->push_back(double(t.nsecsElapsed()) / 1e6);
      if (into == &list) listCpu.push_back(ChildrenCpuMs() - cpu);
      if (p.exitCode() != 0) {
        std::fprintf(stderr, "sorvane %s failed: %s\n", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
        return 1;
      }
    }
  }
  // Each wrap backs the game up after it: the cloud folder changes, so these come last.
  for (int r = 0; r < runs; ++r) {
    const QStringList game{"sh", "-c", "date +%s%N"};
    alone.push_back(StartDelay(game.first(), game.mid(1)));
    wrapped.push_back(StartDelay(sorvane, QStringList{"wrap", "--game", "Game 7", "--"} + game));
  }
  std::printf("sorvane over 500 games and %lld archives, median of %d runs, wall time with the program's start\n",
              static_cast<long long>(QDir(cloud).entryList(QDir::Files).size()), runs);
  std::printf("  sorvane list, folder changed     %8.2f ms\n", median(first));
  std::printf("  sorvane list                     %8.2f ms   (target < 50 ms; cpu %.2f ms)\n", median(list),
              median(listCpu));
  std::printf("  sorvane list --json              %8.2f ms\n", median(json));
  std::printf("  sorvane list --help (start only) %8.2f ms\n", median(help));
  std::printf("  game start, on its own           %8.2f ms\n", median(alone));
  std::printf("  game start, under sorvane wrap   %8.2f ms   (added %.2f ms, target < 100 ms)\n", median(wrapped),
              median(wrapped) - median(alone));
  if (argc > 2) std::printf("home kept: %s\n", qPrintable(home.path()));
  return 0;
}
