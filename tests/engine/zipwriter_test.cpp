// Archives written by the backup must be read by every common tool, store what the save folder
// held (names, data, times, modes), and never leave a partial file under the archive's name.
#include "engine/zip/zipwriter.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <ctime>
#include <mutex>

#include "common/errors.h"
#include "engine/savefiles.h"
#include "engine/teststeps.h"
#include "engine/zip/zipreader.h"
#include "support/tempenv.h"
#include "ziptools.h"

namespace {

// Python's view of an archive: testzip's verdict, the comment and every entry.
const char* kPythonDescribe = R"(
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    out = {"bad": z.testzip(), "comment": z.comment.hex(), "entries": []}
    for i in z.infolist():
        data = z.read(i)
        out["entries"].append({"name": i.filename, "method": i.compress_type, "system": i.create_system,
            "mode": i.external_attr >> 16, "flags": i.flag_bits, "time": list(i.date_time),
            "sha": hashlib.sha256(data).hexdigest()})
print(json.dumps(out))
)";

QJsonObject PythonDescribe(const QString& archive) {
  ToolRun run = RunPython(QString::fromUtf8(kPythonDescribe), {archive});
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  return QJsonDocument::fromJson(run.output.toUtf8()).object();
}

QString Sha(const QByteArray& data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QMap<QString, QJsonObject> EntriesByName(const QJsonObject& description) {
  QMap<QString, QJsonObject> out;
  for (const QJsonValue& v : description["entries"].toArray()) out.insert(v["name"].toString(), v.toObject());
  return out;
}

const QDateTime kWhen(QDate(2024, 1, 15), QTime(12, 30, 42), Qt::LocalTime);

class ZipWriterTest : public TempEnvTest {};

TEST_F(ZipWriterTest, SaveFolderArchivePassesUnzipAndPythonWithNamesTimesAndModes) {
  QString save = env.Path("save");
  QMap<QString, QByteArray> files{
      {"slot1.sav", TextBytes(5000)},
      {"profiles/slot1.sav", RandomBytes(20000, 1)},
      {QString::fromUtf8("profiles/ñandú ü.sav"), TextBytes(300)},
      {"empty.sav", QByteArray()},
      {"one.bin", QByteArray("x")},
  };
  WriteTree(save, files, kWhen);
  QFile::setPermissions(save + "/slot1.sav", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QString archive = env.Path("cloud/SVA-game.exe(2401151230).zip");
  QDir().mkpath(env.Path("cloud"));

  WriteArchive(archive, ListSaveFiles(save));

  ToolRun unzip = RunTool("unzip", {"-t", archive});
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();

  QJsonObject py = PythonDescribe(archive);
  EXPECT_TRUE(py["bad"].isNull());
  EXPECT_EQ(py["comment"].toString(), "");
  QMap<QString, QJsonObject> entries = EntriesByName(py);
  EXPECT_EQ(entries.keys(), files.keys());  // no folder entries, nothing else
  for (auto it = files.begin(); it != files.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const QJsonObject e = entries.value(it.key());
    EXPECT_EQ(e["sha"].toString(), Sha(it.value()));
    EXPECT_EQ(e["system"].toInt(), 3);
    EXPECT_EQ(e["mode"].toInt() & 0170000, 0100000);
    EXPECT_EQ(e["time"].toArray(), QJsonArray({2024, 1, 15, 12, 30, 42}));
    bool ascii = std::all_of(it.key().begin(), it.key().end(), [](QChar ch) { return ch.unicode() < 0x80; });
    EXPECT_EQ((e["flags"].toInt() & 0x800) != 0, !ascii);
  }
  // Deflate only where it makes the entry smaller.
  EXPECT_EQ(entries["slot1.sav"]["method"].toInt(), 8);
  EXPECT_EQ(entries["profiles/slot1.sav"]["method"].toInt(), 0);
  EXPECT_EQ(entries["empty.sav"]["method"].toInt(), 0);
  EXPECT_EQ(entries["one.bin"]["method"].toInt(), 0);
  EXPECT_EQ(entries["slot1.sav"]["mode"].toInt() & 0777, 0600);

  // And back: contents, exact times and the mode.
  QString restored = env.Path("restored");
  ExtractAll(archive, restored);
  EXPECT_EQ(ReadTree(restored), files);
  for (const QString& name : files.keys())
    EXPECT_EQ(ModifiedTime(restored + "/" + name), kWhen) << name.toStdString();
  EXPECT_EQ(QFile::permissions(restored + "/slot1.sav"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// Tools that read only the DOS fields show the local time of the zone in force when the backup
// was made, also when the zone changed while the program kept running.
TEST_F(ZipWriterTest, DosTimesFollowTheTimeZoneInForceAtEachBackup) {
  const QByteArray oldZone = qgetenv("TZ");
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  struct Restore {
    QByteArray zone;
    bool had;
    ~Restore() {
      if (had)
        qputenv("TZ", zone);
      else
        qunsetenv("TZ");
      tzset();
    }
  } restore{oldZone, hadZone};
  QString save = env.Path("save");
  WriteTree(save, {{"slot.sav", TextBytes(100)}}, QDateTime(QDate(2024, 1, 15), QTime(3, 30, 42), Qt::UTC));
  QDir().mkpath(env.Path("cloud"));
  const struct {
    const char* zone;
    QJsonArray shown;
  } cases[] = {
      {"UTC0", {2024, 1, 15, 3, 30, 42}},
      {"JST-9", {2024, 1, 15, 12, 30, 42}},
      {"XST+5", {2024, 1, 14, 22, 30, 42}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    qputenv("TZ", c.zone);
    const QString archive = env.Path(QStringLiteral("cloud/SVA-%1.zip").arg(QLatin1String(c.zone)));
    WriteArchive(archive, ListSaveFiles(save));
    const QJsonArray shown = EntriesByName(PythonDescribe(archive))["slot.sav"]["time"].toArray();
    EXPECT_EQ(QJsonDocument(shown).toJson(QJsonDocument::Compact).toStdString(),
              QJsonDocument(c.shown).toJson(QJsonDocument::Compact).toStdString());
  }
}

TEST_F(ZipWriterTest, MissingOrEmptyFolderGivesValidEmptyArchive) {
  QDir().mkpath(env.Path("empty/inner"));  // an empty subfolder gives no entry either
  for (const QString& folder : {env.Path("missing"), env.Path("empty")}) {
    SCOPED_TRACE(folder.toStdString());
    QString archive = env.Path("out.zip");
    WriteArchive(archive, ListSaveFiles(folder));
    EXPECT_EQ(QFileInfo(archive).size(), 22);  // the end record alone
    QJsonObject py = PythonDescribe(archive);
    EXPECT_TRUE(py.contains("entries"));
    EXPECT_TRUE(py["entries"].toArray().isEmpty());
    EXPECT_TRUE(ListArchive(archive).isEmpty());
    ExtractAll(archive, env.Path("target"));
    EXPECT_TRUE(ListTree(env.Path("target")).isEmpty());
  }
}

// The ZIP64 records and the streamed path for large files, both forced with small data.
TEST_F(ZipWriterTest, Zip64AndStreamedEntriesAreReadByEveryone) {
  QString save = env.Path("save");
  QMap<QString, QByteArray> files{
      {"text.sav", TextBytes(300000)}, {"noise.bin", RandomBytes(70000, 2)}, {"empty.sav", {}}};
  WriteTree(save, files, kWhen);
  struct Case {
    const char* label;
    ZipWriteOptions options;
  } cases[] = {
      {"zip64", {0, 256LL << 20, true}},
      {"streamed", {0, 4096, false}},
      {"streamed zip64", {1, 4096, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QString archive = env.Path(QString("%1.zip").arg(c.label).replace(' ', '-'));
    WriteArchive(archive, ListSaveFiles(save), c.options);
    QByteArray raw = TempEnv::ReadFile(archive);
    EXPECT_EQ(raw.contains(QByteArray("PK\x06\x06", 4)), c.options.forceZip64);

    ToolRun unzip = RunTool("unzip", {"-t", archive});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();
    QMap<QString, QJsonObject> entries = EntriesByName(PythonDescribe(archive));
    EXPECT_EQ(entries.keys(), files.keys());
    for (auto it = files.begin(); it != files.end(); ++it)
      EXPECT_EQ(entries[it.key()]["sha"].toString(), Sha(it.value())) << it.key().toStdString();
    EXPECT_EQ(entries["text.sav"]["method"].toInt(), 8);
    EXPECT_EQ(entries["noise.bin"]["method"].toInt(), 0);

    QString restored = env.Path(QString("restored-%1").arg(c.label));
    ExtractAll(archive, restored, {0, 4096});
    EXPECT_EQ(ReadTree(restored), files);
    EXPECT_EQ(ModifiedTime(restored + "/noise.bin"), kWhen);
  }
}

// Large files are looked at in slices before being deflated whole: random data is stored without
// the cost of deflating it, but a file with compressible parts anywhere is still deflated.
TEST_F(ZipWriterTest, LargeFilesAreStoredOnlyWhenNoPartShrinks) {
  QString save = env.Path("save");
  const qsizetype size = 2 << 20;
  QByteArray middle = RandomBytes(size, 4), tail = RandomBytes(size, 5);
  middle.replace(size / 2, 256 << 10, TextBytes(256 << 10));
  tail.replace(size - (40 << 10), 40 << 10, TextBytes(40 << 10));
  QMap<QString, QByteArray> files{{"noise.bin", RandomBytes(size, 6)},
                                  {"text.sav", TextBytes(size)},
                                  {"middle.bin", middle},
                                  {"tail.bin", tail}};
  QMap<QString, int> method{{"noise.bin", 0}, {"text.sav", 8}, {"middle.bin", 8}, {"tail.bin", 8}};
  WriteTree(save, files, kWhen);
  for (qint64 chunkSize : {4LL << 20, 64LL << 10}) {  // in one piece, and in pieces
    SCOPED_TRACE(chunkSize);
    QString archive = env.Path(QString("large-%1.zip").arg(chunkSize));
    WriteArchive(archive, ListSaveFiles(save), {0, chunkSize, false});
    ToolRun unzip = RunTool("unzip", {"-t", archive});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();
    QMap<QString, QJsonObject> entries = EntriesByName(PythonDescribe(archive));
    for (auto it = files.begin(); it != files.end(); ++it) {
      EXPECT_EQ(entries[it.key()]["method"].toInt(), method[it.key()]) << it.key().toStdString();
      EXPECT_EQ(entries[it.key()]["sha"].toString(), Sha(it.value())) << it.key().toStdString();
    }
  }
}

// 65535 entries no longer fit the 16-bit count (0xffff means "see the ZIP64 record"), so the
// ZIP64 end records appear without anything forcing them.
TEST_F(ZipWriterTest, EntryCountThatFillsSixteenBitsUsesZip64) {
  TempEnv::WriteFile(env.Path("tiny.sav"), "tiny save\n");
  QList<ZipSource> sources;
  for (int i = 0; i < 65535; ++i) sources.append({QString("f/%1.sav").arg(i), env.Path("tiny.sav")});
  QString archive = env.Path("many.zip");
  WriteArchive(archive, sources);
  EXPECT_TRUE(TempEnv::ReadFile(archive).contains(QByteArray("PK\x06\x06", 4)));
  ToolRun unzip = RunTool("unzip", {"-tq", archive});
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();
  ToolRun py = RunPython(
      "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint(len(z.namelist()), "
      "z.read('f/65534.sav').decode().strip())",
      {archive});
  EXPECT_EQ(py.output.trimmed(), "65535 tiny save");
  QList<ZipEntry> listed = ListArchive(archive);
  ASSERT_EQ(listed.size(), 65535);
  EXPECT_EQ(listed.last().name, "f/65534.sav");
}

TEST_F(ZipWriterTest, SecondWriteReplacesTheArchive) {
  QString archive = env.Path("cloud/a.zip");
  QDir().mkpath(env.Path("cloud"));
  TempEnv::WriteFile(env.Path("save/slot.sav"), "first");
  WriteArchive(archive, ListSaveFiles(env.Path("save")));
  TempEnv::WriteFile(env.Path("save/slot.sav"), "second");
  WriteArchive(archive, ListSaveFiles(env.Path("save")));
  ExtractAll(archive, env.Path("out"));
  EXPECT_EQ(TempEnv::ReadFile(env.Path("out/slot.sav")), "second");
  EXPECT_EQ(QDir(env.Path("cloud")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"a.zip"});
}

// A backup that fails leaves no temporary file and no new archive; an archive already there stays.
TEST_F(ZipWriterTest, FailuresLeaveNoPartialFileAndKeepTheOldArchive) {
  QString cloud = env.Path("cloud");
  QString save = env.Path("save");
  TempEnv::WriteFile(save + "/a.sav", TextBytes(100000));
  TempEnv::WriteFile(save + "/b.sav", TextBytes(1000));
  TempEnv::WriteFile(save + "/z.sav", RandomBytes(1000, 3));
  ASSERT_EQ(RunTool("mkfifo", {save + "/pipe"}).exitCode, 0);

  struct Case {
    const char* label;
    QString destination;
    QList<ZipSource> sources;
    QString named;  // the file the error names
  };
  QList<ZipSource> listed = ListSaveFiles(save);
  ASSERT_EQ(listed.size(), 3);  // the fifo is not listed
  QList<ZipSource> vanished = listed;
  vanished.insert(1, {"gone.sav", save + "/gone.sav"});  // listed, then deleted before packing
  // Small files are packed in batches: one that vanished amid a batch fails it too.
  const QList<ZipSource> vanishedAmidSmall{
      {"b.sav", save + "/b.sav"}, {"gone.sav", save + "/gone.sav"}, {"z.sav", save + "/z.sav"}};
  QList<ZipSource> fifo = listed;
  fifo.append({"pipe", save + "/pipe"});
  QList<ZipSource> unreadable = listed;
  unreadable.append(
      ZipSource(QString("mem"), QString("/proc/self/mem")));  // a regular file whose first byte gives EIO
  Case cases[] = {
      {"vanished source", cloud + "/SVA-g(2401151230).zip", vanished, save + "/gone.sav"},
      {"vanished amid small files", cloud + "/SVA-g(2401151230).zip", vanishedAmidSmall, save + "/gone.sav"},
      {"read error", cloud + "/SVA-g(2401151230).zip", unreadable, "/proc/self/mem"},
      {"fifo source", cloud + "/SVA-g(2401151230).zip", fifo, save + "/pipe"},
      {"missing cloud folder", env.Path("nowhere/SVA-g(2401151230).zip"), listed, "SVA-g(2401151230).zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempEnv::WriteFile(cloud + "/SVA-g(2401151230).zip", "the previous archive");
    try {
      WriteArchive(c.destination, c.sources, {2, 256LL << 20, false});
      ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
      EXPECT_TRUE(e.Text().contains(c.named)) << e.what();
    }
    EXPECT_EQ(QDir(cloud).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"SVA-g(2401151230).zip"});
    EXPECT_EQ(TempEnv::ReadFile(cloud + "/SVA-g(2401151230).zip"), "the previous archive");
    EXPECT_FALSE(QFileInfo::exists(env.Path("nowhere")));
  }
}

// A file that grows or shrinks while it is packed (in pieces, on a worker thread) fails the
// backup, whichever piece notices it, and leaves nothing behind.
TEST_F(ZipWriterTest, AFileThatChangesWhilePackedFailsTheBackup) {
  const QString save = env.Path("save"), cloud = env.Path("cloud");
  QDir().mkpath(cloud);
  const QString big = save + "/b.sav";
  struct Case {
    const char* label;
    qint64 newSize;
  } cases[] = {{"shrinks", 1 << 20}, {"grows", (2 << 20) + 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempEnv::WriteFile(save + "/a.sav", "first entry");
    TempEnv::WriteFile(big, TextBytes(2 << 20));
    // Pieces of 64 KiB on one thread: when the first piece of b.sav is written, only a few more
    // have been read.
    bool changed = false;
    SetStepHookForTesting([&](const char* step) {
      if (changed || QByteArray(step) != "piece-written") return;
      changed = true;
      QFile f(big);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.resize(c.newSize));
    });
    try {
      WriteArchive(cloud + "/a.zip", ListSaveFiles(save), {1, 64 << 10, false});
      ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
      EXPECT_TRUE(e.Text().contains("ha cambiado") && e.Text().contains(big)) << e.what();
    }
    SetStepHookForTesting({});
    EXPECT_TRUE(changed);
    EXPECT_EQ(QDir(cloud).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{});
  }
}

// Archives with many pieces per entry, as 7-Zip sees them too.
TEST_F(ZipWriterTest, EntriesInPiecesPassSevenZip) {
  const QString save = env.Path("save");
  QByteArray mixed = TextBytes(600000);
  mixed.replace(100000, 150000, RandomBytes(150000, 9));
  WriteTree(save, {{"mixed.sav", mixed}, {"text.sav", TextBytes(400000)}}, kWhen);
  const QString archive = env.Path("pieces.zip");
  WriteArchive(archive, ListSaveFiles(save), {2, 32 << 10, false});
  ToolRun seven = RunTool("7z", {"t", archive});
  EXPECT_EQ(seven.exitCode, 0) << seven.output.toStdString();
  EXPECT_TRUE(seven.output.contains("Everything is Ok")) << seven.output.toStdString();
  EXPECT_EQ(RunTool("unzip", {"-tq", archive}).exitCode, 0);
  ExtractAll(archive, env.Path("out"), {1, 4096});
  EXPECT_EQ(TempEnv::ReadFile(env.Path("out/mixed.sav")), mixed);
}

// Large entries carry their piece table (ZIP64 or not) and stay ordinary archives for every other
// tool; entries in one piece, and those stored after all, carry none. Ours restores both, on two
// threads, with its progress reaching the whole size.
TEST_F(ZipWriterTest, EntriesInPiecesCarryTheirTableAndEveryToolStillReadsThem) {
  const QString save = env.Path("save");
  QByteArray mixed = TextBytes(500000);
  mixed.replace(100000, 150000, RandomBytes(150000, 3));
  const QMap<QString, QByteArray> files{
      {"world.sav", mixed}, {"text.sav", TextBytes(70000)}, {"noise.bin", RandomBytes(120000, 4)}};
  WriteTree(save, files, kWhen);
  struct Case {
    const char* label;
    ZipWriteOptions options;
    QStringList pieced;  // the entries with a table
  } cases[] = {
      {"in pieces", {2, 32 << 10, false}, {"text.sav", "world.sav"}},
      {"in pieces, zip64", {2, 32 << 10, true}, {"text.sav", "world.sav"}},
      {"whole", {2, 1 << 20, false}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const QString archive = env.Path(QString("%1.zip").arg(c.label).replace(' ', '-').remove(','));
    WriteArchive(archive, ListSaveFiles(save), c.options);
    QStringList pieced;
    for (const ZipEntry& e : ListArchive(archive))
      if (e.pieces) pieced.append(e.name);
    pieced.sort();
    EXPECT_EQ(pieced, c.pieced);

    ToolRun unzip = RunTool("unzip", {"-t", archive});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();
    ToolRun seven = RunTool("7z", {"t", archive});
    EXPECT_TRUE(seven.exitCode == 0 && seven.output.contains("Everything is Ok"))
        << seven.output.toStdString();
    const QJsonObject py = PythonDescribe(archive);
    EXPECT_TRUE(py["bad"].isNull());
    const QMap<QString, QJsonObject> entries = EntriesByName(py);
    for (auto it = files.begin(); it != files.end(); ++it)
      EXPECT_EQ(entries[it.key()]["sha"].toString(), Sha(it.value())) << it.key().toStdString();

    qint64 reported = 0, total = 0;
    ZipExtractOptions extract{2};
    extract.progress = [&](qint64 done, qint64 of) {
      static std::mutex mutex;
      std::lock_guard lock(mutex);
      reported = std::max(reported, done);
      total = of;
    };
    const QString restored = env.Path(QString("restored-%1").arg(c.label));
    ExtractAll(archive, restored, extract);
    EXPECT_EQ(ReadTree(restored), files);
    EXPECT_EQ(ModifiedTime(restored + "/world.sav"), kWhen);
    EXPECT_EQ(reported, mixed.size() + 70000 + 120000);
    EXPECT_EQ(total, reported);
  }
}

}  // namespace
