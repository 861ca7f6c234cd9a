// Archives written into a file that takes its bytes only in order (an rclone mount without a
// cache): entries of large files carry their CRC and sizes in a data descriptor after their data,
// and read back as the same files, with the same record, by our reader and every common tool.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/errors.h"
#include "engine/savefiles.h"
#include "engine/zip/zipformat.h"
#include "engine/zip/zipreader.h"
#include "engine/zip/zipwriter.h"
#include "support/fusemounts.h"
#include "support/tempenv.h"
#include "ziptools.h"

using testmounts::FuseKind;

namespace {

const QDateTime kWhen(QDate(2024, 1, 15), QTime(12, 30, 42), Qt::LocalTime);

// Python's check of every entry and its contents against the files on disk; and each data
// descriptor read as a streaming reader does, by the letter of the format: signature, CRC, and
// sizes of 8 bytes exactly where the local header has the ZIP64 field.
const char* kPythonCompare = R"(
import os, struct, sys, zipfile
raw = open(sys.argv[1], "rb").read()
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    for i in z.infolist():
        with open(os.path.join(sys.argv[2], i.filename), "rb") as f:
            assert z.read(i) == f.read(), i.filename
        if not i.flag_bits & 8:
            continue
        at = i.header_offset
        name_len, extra_len = struct.unpack_from("<HH", raw, at + 26)
        extra, zip64, p = raw[at + 30 + name_len:at + 30 + name_len + extra_len], False, 0
        while p + 4 <= len(extra):
            tag, size = struct.unpack_from("<HH", extra, p)
            zip64 |= tag == 1
            p += 4 + size
        d = at + 30 + name_len + extra_len + i.compress_size
        form = "<IIQQ" if zip64 else "<IIII"
        got = struct.unpack_from(form, raw, d)
        assert got == (0x08074b50, i.CRC, i.compress_size, i.file_size), (i.filename, got)
print("ok")
)";

// Random data with a little text at its start: the first slice shrinks, so the file is deflated,
// yet as a whole it comes out larger than it is (stored again where the file can seek).
QByteArray NearlyRandom(qsizetype size) {
  QByteArray data = RandomBytes(size, 7);
  data.replace(0, 300, TextBytes(300));
  return data;
}

struct Written {
  QList<ZipEntry> entries;
  QList<ZipWrittenEntry> record;  // what the archive's record is made of
};

Written Write(const QString& archive, const QString& save, ZipWriteOptions options) {
  Written w;
  options.comment = [&](const QList<ZipWrittenEntry>& entries) {
    w.record = entries;
    return QByteArray();
  };
  WriteArchive(archive, ListSaveFiles(save), options);
  w.entries = ListArchive(archive);
  return w;
}

bool SameRecord(const QList<ZipWrittenEntry>& a, const QList<ZipWrittenEntry>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].crc32 != b[i].crc32 || a[i].size != b[i].size) return false;
  return true;
}

// Checks an archive written in order against the save folder it was made of: the descriptor
// form on the entries in pieces only, Info-ZIP, 7-Zip, Python and our extraction.
void CheckInOrder(TempEnv& env, const QString& archive, const QString& save, const QList<ZipEntry>& entries,
                  qint64 chunkSize) {
  const QMap<QString, QByteArray> files = ReadTree(save);
  for (const ZipEntry& e : entries)
    EXPECT_EQ(bool(e.flags & zipformat::kFlagDataDescriptor), files[e.name].size() > chunkSize)
        << e.name.toStdString();
  ToolRun unzip = RunTool("unzip", {"-t", archive});
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();
  // 7-Zip reads each descriptor in the form its local header calls for, and compares it.
  ToolRun seven = RunTool("7z", {"t", archive});
  EXPECT_EQ(seven.exitCode, 0) << seven.output.toStdString();
  EXPECT_TRUE(seven.output.contains("Everything is Ok")) << seven.output.toStdString();
  ToolRun python = RunPython(QString::fromUtf8(kPythonCompare), {archive, save});
  EXPECT_EQ(python.exitCode, 0) << python.output.toStdString();
  const QString restored = env.Path("restored-" + QFileInfo(archive).completeBaseName());
  ExtractAll(archive, restored, {0, 4096});
  EXPECT_EQ(ReadTree(restored), files);
}

class InOrderArchive : public TempEnvTest {
 protected:
  QString MakeSave(const QString& name, qint64 large) {
    const QString save = env.Path(name);
    WriteTree(save,
              {{"slot1.sav", TextBytes(10000)},
               {"empty.sav", {}},
               {"world/text.sav", TextBytes(large)},
               {"world/noise.bin", RandomBytes(large, 3)},
               {"world/nearly.bin", NearlyRandom(large)}},
              kWhen);
    return save;
  }
};

}  // namespace

// Written as for a file that cannot seek, and as usual: the entries differ only in form (bit 3, and
// a file that did not shrink stays deflated); their names, CRCs and sizes, hence the archive's
// record, are the same.
TEST_F(InOrderArchive, LargeEntriesCarryTheirCrcAndSizesAfterTheirDataAndReadBackTheSame) {
  const QString save = MakeSave("save", 3 << 20);
  struct Case {
    const char* label;
    qint64 chunkSize;
    bool zip64;
  } cases[] = {{"pieces-of-1MiB", 1 << 20, false}, {"pieces-of-64KiB-zip64", 64 << 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ZipWriteOptions options;
    options.chunkSize = c.chunkSize;
    options.forceZip64 = c.zip64;
    const Written usual = Write(env.Path(QString("usual-%1.zip").arg(c.label)), save, options);
    options.writeInOrder = true;
    const QString archive = env.Path(QString("inorder-%1.zip").arg(c.label));
    const Written inOrder = Write(archive, save, options);

    EXPECT_TRUE(SameRecord(inOrder.record, usual.record));
    for (const ZipEntry& e : usual.entries)
      EXPECT_FALSE(e.flags & zipformat::kFlagDataDescriptor) << "seekable: " << e.name.toStdString();
    CheckInOrder(env, archive, save, inOrder.entries, c.chunkSize);
    ASSERT_EQ(inOrder.entries.size(), usual.entries.size());
    for (qsizetype i = 0; i < usual.entries.size(); ++i) {
      const ZipEntry &u = usual.entries[i], &o = inOrder.entries[i];
      ASSERT_EQ(o.name, u.name);
      EXPECT_EQ(o.method, u.name == "world/nearly.bin" ? zipformat::kMethodDeflate : u.method)
          << u.name.toStdString();
    }
    // The file that did not shrink: stored again where the file can seek, kept deflated in order.
    for (const ZipEntry& e : usual.entries)
      if (e.name == "world/nearly.bin") EXPECT_EQ(e.method, zipformat::kMethodStored);
  }
}

// The descriptor is checked against the directory like a local header: damage to any of its
// fields is caught before anything is extracted.
TEST_F(InOrderArchive, DamageToADescriptorIsCaughtWhenTheArchiveIsListed) {
  const QString save = MakeSave("save", 2 << 20);
  ZipWriteOptions options;
  options.writeInOrder = true;
  const QString archive = env.Path("inorder.zip");
  const Written w = Write(archive, save, options);
  const QByteArray good = TempEnv::ReadFile(archive);
  struct Damage {
    const char* field;
    int at;  // from the descriptor's start
  } damages[] = {{"signature", 1}, {"CRC-32", 5}, {"compressed size", 9}, {"size", 13}};
  for (const ZipEntry& e : w.entries) {
    if (!(e.flags & zipformat::kFlagDataDescriptor)) continue;
    for (const Damage& d : damages) {
      SCOPED_TRACE(e.name.toStdString() + ", " + d.field);
      QByteArray bad = good;
      bad[qsizetype(e.dataOffset + e.compressedSize) + d.at] ^= 0x10;
      const QString damaged = env.Path("damaged.zip");
      TempEnv::WriteFile(damaged, bad);
      EXPECT_THROW(ListArchive(damaged), EFileError);
    }
  }
}

// Info-ZIP writing to a pipe: descriptors of another writer's form pass the same check.
TEST_F(InOrderArchive, AnotherWritersDescriptorsPass) {
  const QString save = MakeSave("save", 2 << 20);
  const QString archive = env.Path("piped.zip");
  ToolRun zip = RunTool("sh", {"-c", "zip -qr - . | cat > \"$0\"", archive}, save);
  ASSERT_EQ(zip.exitCode, 0) << zip.output.toStdString();
  const QList<ZipEntry> entries = ListArchive(archive);
  int described = 0;
  for (const ZipEntry& e : entries) described += (e.flags & zipformat::kFlagDataDescriptor) ? 1 : 0;
  EXPECT_GT(described, 0) << "Info-ZIP wrote no descriptor into the pipe";
  const QString restored = env.Path("restored");
  ExtractAll(archive, restored);
  EXPECT_EQ(ReadTree(restored), ReadTree(save));
}

// The real thing: an rclone mount without a cache refuses to write behind the end, and the writer
// finds that out by itself. With the cache the usual form is kept.
TEST_F(InOrderArchive, AnRcloneMountWithoutACacheGetsTheArchiveInOrder) {
  std::string skipped;
  int round = 0;
  for (const FuseKind kind : {FuseKind::RcloneCacheOff, FuseKind::RcloneCacheWrites}) {
    SCOPED_TRACE(testmounts::FuseKindName(kind));
    if (const std::string why = testmounts::CannotMountFuseReason(kind); !why.empty()) {
      skipped += std::string(testmounts::FuseKindName(kind)) + ": " + why + "; ";
      continue;
    }
    const QString work = env.Path(QStringLiteral("fs%1").arg(round++)), cloud = work + "/cloud";
    const QString save = MakeSave(QStringLiteral("save%1").arg(round), 3 << 20);
    QDir().mkpath(cloud);
    testmounts::FuseMount mount;
    std::string error;
    ASSERT_TRUE(mount.Mount(kind, work, cloud, error)) << error;
    const QString archive = cloud + "/game.zip";
    QList<ZipEntry> entries;
    try {
      entries = Write(archive, save, {}).entries;
    } catch (const SorvaneError& e) {
      ADD_FAILURE() << "the archive could not be written: " << e.what();
      continue;
    }
    if (kind == FuseKind::RcloneCacheOff) {
      CheckInOrder(env, archive, save, entries, ZipWriteOptions().chunkSize);
    } else {
      for (const ZipEntry& e : entries)
        EXPECT_FALSE(e.flags & zipformat::kFlagDataDescriptor) << e.name.toStdString();
    }
    // Failing after the large files went out in order leaves nothing behind, under any name.
    QList<ZipSource> sources = ListSaveFiles(save);
    sources.append(ZipSource(QString("vanished.sav"), save + "/vanished.sav"));
    EXPECT_THROW(WriteArchive(cloud + "/broken.zip", sources), EFileError);
    EXPECT_EQ(QDir(cloud).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"game.zip"});
  }
  if (!skipped.empty()) GTEST_SKIP() << "file systems that cannot be mounted here: " << skipped;
}
