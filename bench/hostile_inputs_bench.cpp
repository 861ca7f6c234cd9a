// Figures for inputs that are large or hostile: a plural rule nested 30,000 deep and one of
// 300,000 terms, a key store of 600,000 values (14.9 MB) read by the settings loader, a game list
// of 50,000 games saved and loaded, an INI file of 44 MB read (time and peak memory), and date
// texts for a long list in a locale whose text reads back and in one whose does not.
// Run: build/bench/hostile_inputs_bench [runs] [games] [storeValues] [iniMB] [parts]   (medians)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "benchtiming.h"
#include "common/datetimetext.h"
#include "common/inifile.h"
#include "common/poreader.h"
#include "common/potranslator.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"

namespace {
using namespace benchtiming;

// Prints the medians of runs calls of f; prepare runs untimed before each.
void Report(const char* what, int runs, const std::function<void()>& f,
            const std::function<void()>& prepare = {}) {
  std::vector<double> wall, cpu;
  // The two medians come from separately sorted lists, so the wall and CPU figures on one line may
  // belong to different runs. With an even count the upper middle is taken: of 4 runs, the third
  // smallest.
  for (int r = 0; r < runs; ++r) {
    if (prepare) prepare();
    const Sample s = measure(f);
    wall.push_back(s.wallMs);
    cpu.push_back(s.cpuMs);
  }
  std::printf("  %-52s %11.4f ms wall %11.4f ms cpu\n", what, median(wall), median(cpu));
}

void BenchPlural(int runs) {
  std::printf("catalogues with a hostile plural rule, read and set up as at start-up\n");
  // Builds a small PO file with the rule in its header entry. The doubled backslash leaves a
  // literal \n inside the quoted header, as PO syntax wants, while the single ones end the lines
  // of the file.
  const auto catalogue = [](const QString& rule) {
    return "msgid \"\"\nmsgstr \"Plural-Forms: " + rule.toUtf8() +
           "\\n\"\n\nmsgid \"%n juego\"\nmsgid_plural \"%n juegos\"\nmsgstr[0] \"%n game\"\n"
           "msgstr[1] \"%n games\"\n";
  };
  const QByteArray nested =
      catalogue("nplurals=2; plural=" + QString(30000, '(') + "n!=1" + QString(30000, ')') + ";");
  // The loop leaves a dangling plus sign, so the closing 0 below completes the sum: n+n+...+0,
  // with 300,000 additions and no parentheses.
  QString sum = "nplurals=2; plural=";
  for (int i = 0; i < 300000; ++i) sum += "n+";
  const QByteArray terms = catalogue(sum + "0;");
  // Each call makes its own translator, so no run profits from a catalogue set up in an earlier
  // one.
  const auto load = [](const QByteArray& po) {
    PoTranslator t;
    t.SetCatalogue(*ParsePo(po));
    (void)t.translate("unitmain", "%n juego", nullptr, 2);
  };
  Report("30,000 nested parentheses (76 KB rule)", runs, [&] { load(nested); });
  Report("n+ x 300,000 (600 KB rule)", runs, [&] { load(terms); });
}

void BenchKeyStore(int runs, int values, const QString& home) {
  // Set for the whole process and never put back, so parts that run after this one see this
  // configuration home as well.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
  const QString path = home + "/config/registry/HKEY_CURRENT_USER.reg";
  QDir().mkpath(home + "/config/registry");
  // Built once and reused: only the short head with the counter differs from one store to the
  // next.
  QByteArray values_;
  for (int i = 0; i < values; ++i)
    values_ += "\"v" + QByteArray::number(i) + "\"=sz:\"text" + QByteArray::number(i) + "\"\n";
  // Each run reads a store that differs from the last one, so that every run parses it.
  int run = 0;
  const auto writeStore = [&] {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write("SorvaneKeyStore 1\n\n[SOFTWARE\\Tervalon\\Sorvane]\n\"Cloud Folder\"=sz:\"/home/u/" +
            QByteArray::number(run++) + "\"\n" + values_);
  };
  // This write is there so that the size can be printed. It uses counter 0; the measured runs then
  // read stores 1, 2, 3 and so on, as Report calls writeStore before each.
  writeStore();
  std::printf("key store: %d values, %.1f MB, the settings loader (every stored field read)\n", values,
              double(QFileInfo(path).size()) / 1e6);
  Report(
      "LoadConfigR", runs,
      [] {
        AppState state;
        LoadConfigR(state);
      },
      writeStore);
}

void BenchGameList(int runs, int games, const QString& home) {
  AppState state;
  state.Config.DataFolder = home + "/data";
  for (int i = 0; i < games; ++i) {
    RGameList g;
    g.Name = "Game number " + QString::number(i);
    g.Process = "game" + QString::number(i) + ".exe";
    g.SaveFolder = "/home/u/.local/share/Game " + QString::number(i) + "/saves ";
    // The remainders keep each date valid, as no day passes 28. Game 13 gets 14 February 2024,
    // 13:13.
    g.LastSave = EncodeDateTime({2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0});
    g.Enabled = i % 3 != 0;
    state.GameList.append(g);
  }
  // Holds for the whole process, so it must be reset once both reports are done, or the later
  // parts would run with Spanish settings too.
  SetRegionalSettingsForTesting(QLocale("es_ES"));
  std::printf("game list: %d games, es_ES dates\n", games);
  QFile::remove(GameListFilePath(state.Config));
  Report("SaveGameList, new file (first run) then over it", runs, [&] { SaveGameList(state); });
  std::printf("  file: %.1f MB\n", double(QFileInfo(GameListFilePath(state.Config)).size()) / 1e6);
  // Needs the file the save report left behind, so the two reports cannot change places.
  Report("LoadGameList", runs, [&] { LoadGameList(state); });
  SetRegionalSettingsForTesting(std::nullopt);
}

void BenchIni(int runs, int megabytes, const QString& home) {
  const QString path = home + "/big.ini";
  {
    // The block ends the life of the file object and the chunk: the data is flushed before the
    // size is read below, and the chunk is gone before the memory baseline is taken.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    QByteArray chunk;
    // One chunk is just over 1 MiB, about 8,000 sections. The copies repeat the same section
    // names, and Section99999, looked up below, is in none of them.
    for (int s = 0; chunk.size() < 1024 * 1024; ++s) {
      chunk += "[Section" + QByteArray::number(s) + "]\n";
      for (int k = 0; k < 8; ++k)
        chunk += "Key" + QByteArray::number(k) + "=value " + QByteArray::number(k) + "\n";
      chunk += "; a comment\n\n";
    }
    for (int m = 0; m < megabytes; ++m) f.write(chunk);
  }
  const qint64 size = QFileInfo(path).size();
  std::printf("INI file: %.1f MB (%s read: the reader stops at %lld MB)\n", double(size) / 1e6,
              size > TIniFile::kMaxFileSize ? "partly" : "wholly", TIniFile::kMaxFileSize / 1024 / 1024);
  // The baseline must be read before the first run. The peak is reset only once, so the figure is
  // the highest over all runs.
  long before = StatusKb("VmRSS");
  ResetPeak();
  long peak = 0;
  Report("read, then three keys looked up", runs, [&] {
    const TIniFile ini(path);
    (void)ini.ReadString("Section5", "Key3", "");
    (void)ini.ReadString("Section99999", "Key3", "");
    (void)ini.ReadString("Missing", "Key", "");
    // Read inside the timed call, so its small cost is part of the time shown.
    peak = std::max(peak, StatusKb("VmHWM"));
  });
  // Both amounts are in units of 1,048,576 bytes, unlike the file size printed above, which is in
  // millions. The amount read is capped at the reader's limit, so the ratio compares memory with
  // what was really read.
  std::printf("  peak memory above the start: %.1f MB for %.1f MB read (%.1fx)\n",
              double(peak - before) / 1024,
              double(std::min<qint64>(size, TIniFile::kMaxFileSize)) / 1e6 / 1.048576,
              double(peak - before) * 1024 / double(std::min<qint64>(size, TIniFile::kMaxFileSize)));
}

void BenchDates(int runs, int count) {
  std::printf("date texts: %d date-times written and read back\n", count);
  for (const char* name : {"es_ES", "sq_AL"}) {
    const QLocale locale(name);
    const std::string label = std::string(name) + ": DateTimeToStr";
    Report(label.c_str(), runs, [&] {
      // Steps of 0.37 days are 8 h 52 min 48 s, so the time of day changes along with the date;
      // 50,000 of them span 18,500 days.
      for (int i = 0; i < count; ++i) (void)DateTimeToStr(40000.0 + i * 0.37, locale);
    });
    const std::string readLabel = std::string(name) + ": StrToDateTime";
    QStringList texts;
    // Written before the timing starts, so that the second report covers reading alone.
    for (int i = 0; i < count; ++i) texts << DateTimeToStr(40000.0 + i * 0.37, locale);
    Report(readLabel.c_str(), runs, [&] {
      for (const QString& t : texts) (void)StrToDateTime(t, locale);
    });
  }
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // The number of games is also the number of date texts. Only the runs are raised to at least 1;
  // a text that is no number gives 0 here.
  const int games = argc > 2 ? std::atoi(argv[2]) : 50000;
  const int values = argc > 3 ? std::atoi(argv[3]) : 600000;
  const int iniMB = argc > 4 ? std::atoi(argv[4]) : 44;
  // Which parts to run, e.g. "ini,keystore" (all by default).
  const QStringList parts = QString(argc > 5 ? argv[5] : "ini,plural,keystore,gamelist,dates").split(',');
  QTemporaryDir home;
  // The parts run in this order whatever order the argument names them in. With the INI part
  // first, its memory baseline is free of what the other parts would leave in the heap.
  if (parts.contains("ini")) BenchIni(runs, iniMB, home.path());
  if (parts.contains("plural")) BenchPlural(runs);
  if (parts.contains("keystore")) BenchKeyStore(runs, values, home.path());
  if (parts.contains("gamelist")) BenchGameList(runs, games, home.path());
  if (parts.contains("dates")) BenchDates(runs, games);
  return 0;
}
