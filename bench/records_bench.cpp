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

// A ZIP archive with no entries: the end record and the record as its comment.
QByteArray EmptyArchive(const QByteArray& comment) {
  QByteArray e("PK\x05\x06", 4);
  e += QByteArray(16, '\0');
  e += char(comment.size() & 0xff);
  e += char(comment.size() >> 8);
  return e + comment;
}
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
    QStringList lineage;
    for (int k = 0; k < 20; ++k) {
      RArchiveRecord r;
      r.Id = NewArchiveId();
      r.Computer = QStringLiteral("bench-0badc0de");
      r.Time = QDateTime::currentDateTimeUtc();
      r.Digest = ContentDigest({});
      r.Lineage = lineage.mid(0, kMaxLineage);
      const TDateTime t = EncodeDateTime({2026, 1 + k % 12, 1 + g % 28, k % 24, g % 60});
      QFile f(cloud.path() + u'/' + BackupFileName(game.Process, t));
      if (!f.open(QIODevice::WriteOnly)) return 1;
      f.write(EmptyArchive(FormatArchiveRecord(r)));
      lineage.prepend(r.Id);
      game.LastArchiveId = r.Id;
      game.LastDigest = r.Digest;
      game.LastLineage = r.Lineage;
    }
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
