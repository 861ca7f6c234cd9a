// Figures for hostile archives judged before a restore is offered: time and peak memory of the
// listing and the check that refuses them (what the tray does before it asks), each in a child
// process of its own, so that its peak is its own. Archives: one entry 30,000 folders deep, two
// such entries, 200,000 entries where every other one is a file another needs as a folder, and
// 20,000 entries 250 folders deep each under a folder of its own; the wide ones also with the
// letter case check of a folder that ignores case. Then RemoveTree on a tree 30,000 folders deep.
// Run: build/bench/hostile_archives_bench [runs]   (medians; peaks are the largest of the runs)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "benchtiming.h"
#include "common/errors.h"
#include "engine/droppedentries.h"
#include "engine/zip/zipreader.h"
#include "engine/zip/zipwriter.h"
#include "platform/rawfiles.h"

namespace {
using namespace benchtiming;

struct Figures {
  double wallMs = 0, cpuMs = 0;
  long aboveKb = 0;  // peak resident memory above the child's own at the start
  long dropped = 0;  // entries the check listed
};

// Runs f in a child; its time, and its peak resident memory above what it held before f.
Figures InChild(const std::function<long()>& f) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    ResetPeak();
    const long base = StatusKb("VmRSS");
    Figures out;
    const Sample s = measure([&] { out.dropped = f(); });
    out.wallMs = s.wallMs;
    out.cpuMs = s.cpuMs;
    out.aboveKb = StatusKb("VmHWM") - base;
    if (::write(pipeFds[1], &out, sizeof out) != ssize_t(sizeof out)) _exit(1);
    _exit(0);
  }
  ::close(pipeFds[1]);
  Figures got;
  if (::read(pipeFds[0], &got, sizeof got) != ssize_t(sizeof got)) std::abort();
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return got;
}

void Report(const char* what, int runs, const std::function<long()>& f) {
  std::vector<double> wall, cpu;
  long peak = 0, dropped = 0;
  for (int r = 0; r < runs; ++r) {
    const Figures g = InChild(f);
    wall.push_back(g.wallMs);
    cpu.push_back(g.cpuMs);
    peak = std::max(peak, g.aboveKb);
    dropped = g.dropped;
  }
  std::printf("  %-44s %9.1f ms wall %9.1f ms cpu %8.1f MiB peak above start  (%ld listed)\n", what,
              median(wall), median(cpu), double(peak) / 1024.0, dropped);
}

QString Archive(const QString& folder, const char* name, const QList<QByteArray>& entries) {
  const QString data = folder + "/data";
  QFile f(data);
  if (!f.exists() && (!f.open(QIODevice::WriteOnly) || f.write("save") != 4)) std::abort();
  f.close();
  QList<ZipSource> sources;
  for (const QByteArray& e : entries) sources.append(ZipSource(e, QFile::encodeName(data)));
  const QString path = folder + '/' + name;
  WriteArchive(path, sources);
  std::printf("  (%s: %lld entries, %.1f KB)\n", name, static_cast<long long>(entries.size()),
              double(QFileInfo(path).size()) / 1024.0);
  std::fflush(stdout);
  return path;
}

void MakeArchives(const QString& folder) {
  const QByteArray deep = QByteArray("d/").repeated(30000);
  Archive(folder, "deep1.zip", {deep + "save.dat", "ok.sav"});
  Archive(folder, "deep2.zip", {deep + "a.dat", QByteArray("e/").repeated(30000) + "b.dat"});
  QList<QByteArray> names;
  for (int i = 0; i < 100000; ++i) {
    const QByteArray n = "w" + QByteArray::number(i);
    names.append(n + "/s.dat");
    names.append(n);
  }
  Archive(folder, "wide.zip", names);
  names.clear();
  for (int i = 0; i < 20000; ++i)
    names.append(QByteArray::number(i) + '/' + QByteArray("a/").repeated(249) + "s");
  Archive(folder, "widedeep.zip", names);
}

void BenchArchives(int runs, const QString& folder) {
  std::printf("hostile archives listed and checked as before the restore question\n");
  std::fflush(stdout);
  // Made in a child: the memory of making them must not be left in this process's heap, where
  // the measuring children would find it resident already and reuse it unseen.
  const QString deep1 = folder + "/deep1.zip", deep2 = folder + "/deep2.zip", wide = folder + "/wide.zip",
                wideDeep = folder + "/widedeep.zip";
  InChild([&] {
    MakeArchives(folder);
    return 0L;
  });
  const QString save = folder + "/save";
  const auto refuse = [&](const QString& archive) {
    return [archive, save] {
      try {
        RefuseDroppedEntries(archive, ListArchive(archive), save);
      } catch (const EFileError& e) {
        const QString text = e.Text();
        const qsizetype at = text.lastIndexOf(" (");
        bool number = false;
        const long listed = text.mid(at + 2).split(u' ').first().toLong(&number);
        if (number) return listed;
        std::printf("  refused otherwise: %s\n", qPrintable(text.left(300)));
        std::fflush(stdout);
        return -1L;
      }
      return 0L;
    };
  };
  const auto caseless = [&](const QString& archive) {
    return [archive, save] {
      return long(DroppedEntries(ListArchive(archive), {QFile::encodeName(save).size(), true}).size());
    };
  };
  Report("one entry 30,000 folders deep", runs, refuse(deep1));
  Report("two entries 30,000 folders deep", runs, refuse(deep2));
  const auto listing = [&](const QString& archive) {
    return [archive] { return long(ListArchive(archive).size() * 0); };
  };
  Report("200,000 entries, 100,000 files on a folder's name", runs, refuse(wide));
  Report("  the listing alone", runs, listing(wide));
  Report("  the same, where case is ignored", runs, caseless(wide));
  Report("20,000 entries 250 folders deep", runs, refuse(wideDeep));
  Report("  the listing alone", runs, listing(wideDeep));
  Report("  the same, where case is ignored", runs, caseless(wideDeep));
}

void BenchRemoveTree(int runs, const QString& folder) {
  std::printf("RemoveTree of a tree 30,000 folders deep with a file every 1,000 (making it untimed)\n");
  const QString top = folder + "/tree";
  const auto make = [&] {
    ::mkdir(QFile::encodeName(top).constData(), 0755);
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; level <= 30000 && fd >= 0; ++level) {
      ::mkdirat(fd, "d", 0755);
      const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
      if (level % 1000 == 0) ::close(::openat(fd, "f", O_WRONLY | O_CREAT, 0644));
    }
    if (fd >= 0) ::close(fd);
  };
  std::vector<double> wall, cpu;
  long peak = 0;
  for (int r = 0; r < runs; ++r) {
    make();
    const Figures g = InChild([&] {
      std::string error;
      return platform::RemoveTree(QFile::encodeName(top).toStdString(), error) ? 0L : 1L;
    });
    if (g.dropped != 0 || QFileInfo::exists(top)) std::printf("  RemoveTree FAILED\n");
    wall.push_back(g.wallMs);
    cpu.push_back(g.cpuMs);
    peak = std::max(peak, g.aboveKb);
  }
  std::printf("  %-44s %9.1f ms wall %9.1f ms cpu %8.1f MiB peak above start\n", "RemoveTree", median(wall),
              median(cpu), double(peak) / 1024.0);
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  QDir().mkpath(folder.path() + "/save");
  std::printf("idle: %.1f MiB resident before the first child\n", double(StatusKb("VmRSS")) / 1024.0);
  BenchArchives(runs, folder.path());
  BenchRemoveTree(runs, folder.path());
  return 0;
}
