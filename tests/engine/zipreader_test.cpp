// A restore reads archives written by us and by other tools, refuses damaged or unsupported ones
// before writing anything, and never writes outside the folder it extracts into.
#include "engine/zip/zipreader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "common/errors.h"
#include "engine/enginetestsupport.h"
#include "engine/savefiles.h"
#include "engine/zip/zipwriter.h"
#include "support/tempenv.h"
#include "ziptools.h"

namespace {

// Local time, because the DOS fields of an archive carry no zone. They count seconds in twos, so
// 18 is kept exactly, as 9.
const QDateTime kWhen(QDate(2023, 11, 5), QTime(21, 4, 18), Qt::LocalTime);

class ZipReaderTest : public TempEnvTest {
 protected:
  // One file for each thing a restore must bring back: text that shrinks well, random bytes that
  // do not, a folder two levels down, and a name and contents outside ASCII.
  QMap<QString, QByteArray> files{
      {"a.txt", TextBytes(40000)},
      {"sub/b.bin", RandomBytes(5000, 7)},
      {"sub/deep/c.txt", TextBytes(100)},
      {QString::fromUtf8("sub/ñ.txt"), QByteArray("eñe")},
  };
};

// Arguments: the archive to make, the folder to pack, the method. relpath stores names relative to
// that folder, so the result can be compared directly with the files map. The bzip2 choice serves
// the test of refused archives.
const char* kPythonZip = R"(
import os, sys, zipfile
method = {"deflated": zipfile.ZIP_DEFLATED, "stored": zipfile.ZIP_STORED, "bzip2": zipfile.ZIP_BZIP2}[sys.argv[3]]
with zipfile.ZipFile(sys.argv[1], "w", method) as z:
    for folder, dirs, names in os.walk(sys.argv[2]):
        for n in names:
            p = os.path.join(folder, n)
            z.write(p, os.path.relpath(p, sys.argv[2]))
)";

TEST_F(ZipReaderTest, ArchivesOfOtherToolsExtractWithContentsAndTimes) {
  QString src = env.Path("src");
  WriteTree(src, files, kWhen);
  struct Case {
    const char* tool;
    QString program;
    QStringList args;
  } cases[] = {
      {"Info-ZIP zip", "zip", {"-qr", env.Path("infozip.zip"), "."}},
      {"Python deflated", "python3", {"-c", kPythonZip, env.Path("python-deflated.zip"), src, "deflated"}},
      {"Python stored", "python3", {"-c", kPythonZip, env.Path("python-stored.zip"), src, "stored"}},
      {"7-Zip", "7z", {"a", "-tzip", "-bd", env.Path("sevenzip.zip"), "."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    // Run inside src, so that "." gives zip and 7z names relative to it; the Python script gets
    // src as an argument instead.
    ToolRun made = RunTool(c.program, c.args, src);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    // Picks the archive's path out of each tool's own argument order: index 2 for Python (after -c
    // and the script), 1 for zip, 3 for 7z. A change to the args above must be matched here.
    QString archive = c.program == "python3" ? c.args[2] : c.args[c.program == "zip" ? 1 : 3];
    QString target = env.Path(QString("out-%1").arg(c.tool).replace(' ', '-'));
    ExtractAll(archive, target);
    // Comparing whole maps catches a missing file, an extra one and wrong contents at once.
    EXPECT_EQ(ReadTree(target), files);
    for (const QString& name : files.keys())
      EXPECT_EQ(ModifiedTime(target + "/" + name), kWhen) << name.toStdString();
  }
}

// Each archive is refused with an error that names it; those refused when opened leave the
// target folder without a single file.
TEST_F(ZipReaderTest, DamagedAndUnsupportedArchivesAreRefused) {
  QString save = env.Path("save");
  WriteTree(save, {{"noise.bin", RandomBytes(3000, 9)}, {"text.txt", TextBytes(20000)}}, kWhen);
  QString good = env.Path("good.zip");
  WriteArchive(good, ListSaveFiles(save));
  QByteArray bytes = TempEnv::ReadFile(good);
  QList<ZipEntry> entries = ListArchive(good);
  ASSERT_EQ(entries.size(), 2);
  // The order of the entries is not assumed. The two method checks below matter for the damage
  // that follows: the CRC case needs stored data (0) and the deflate case needs deflated data (8).
  const ZipEntry& noise = entries[0].name == "noise.bin" ? entries[0] : entries[1];
  const ZipEntry& text = entries[0].name == "noise.bin" ? entries[1] : entries[0];
  ASSERT_EQ(noise.method, 0);
  ASSERT_EQ(text.method, 8);

  // Each change works on a fresh copy of the good archive, so damage never adds up from one case
  // to the next.
  auto mutated = [&](const QString& name, auto change) {
    QByteArray copy = bytes;
    change(copy);
    TempEnv::WriteFile(env.Path(name), copy);
    return env.Path(name);
  };
  QString truncated = mutated("truncated.zip", [](QByteArray& b) { b.truncate(b.size() / 2); });
  // Without a comment the end record is 22 bytes; 17 of them remain, and everything before it is
  // whole.
  QString noEnd = mutated("noend.zip", [](QByteArray& b) { b.chop(5); });
  // One flipped bit in stored data leaves the structure intact and every byte readable, so only
  // the checksum can reveal it.
  QString badCrc = mutated("crc.zip", [&](QByteArray& b) { b[qsizetype(noise.dataOffset) + 100] ^= 0x01; });
  QString badDeflate = mutated("deflate.zip", [&](QByteArray& b) {
    for (quint64 i = 0; i < 64; ++i) b[qsizetype(text.dataOffset + text.compressedSize / 2 + i)] ^= 0x5a;
  });
  QString encrypted = env.Path("encrypted.zip");
  ASSERT_EQ(RunTool("zip", {"-q", "-P", "secret", encrypted, "noise.bin"}, save).exitCode, 0);
  QString bzip2 = env.Path("bzip2.zip");
  ASSERT_EQ(RunTool("python3", {"-c", kPythonZip, bzip2, save, "bzip2"}).exitCode, 0);

  struct Case {
    const char* label;
    QString archive;
    bool refusedWhenOpened;
  } cases[] = {
      {"truncated", truncated, true},
      {"end record cut", noEnd, true},
      {"encrypted", encrypted, true},
      {"bzip2 (method 12)", bzip2, true},
      {"CRC mismatch", badCrc, false},
      {"damaged deflate data", badDeflate, false},
      {"missing", env.Path("nothere.zip"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QString target = env.Path(QString("target-%1").arg(c.label).replace(' ', '-'));
    // Damage inside an entry's data does not show in the directory, so for those two cases only
    // the extraction below has to fail.
    if (c.refusedWhenOpened) {
      EXPECT_THROW(ListArchive(c.archive), EFileError);
    }
    try {
      ExtractAll(c.archive, target);
      // Records the failure without throwing, so the loop still goes on to the remaining cases.
      ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
      EXPECT_TRUE(e.Text().contains(c.archive)) << e.what();
    }
    // Not asked of the other two: their damage is found while data is being unpacked, when another
    // entry may already have been written. A target that was never created also reads as empty.
    if (c.refusedWhenOpened) {
      EXPECT_TRUE(ReadTree(target).isEmpty());
    }
  }
}

// The second argument becomes the "made by" system of the plain entries: 0 for DOS and Windows, 3
// for Unix. Links are marked 3 in both runs because their type, 0o120777, is a Unix mode held in
// the upper 16 bits of external_attr. The raw string passes each "\\" on to Python, which turns it
// into one backslash.
const char* kPythonHostile = R"(
import sys, zipfile
host = int(sys.argv[2])
def entry(name):
    i = zipfile.ZipInfo(name)
    i.create_system = host
    return i
def link(name, target):
    i = zipfile.ZipInfo(name)
    i.create_system = 3
    i.external_attr = 0o120777 << 16
    return i, target
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name in ["../evil1.txt", "/abs.txt", "C:/drive.txt", "c:drive2.txt", "a/../../evil2.txt",
                 "a\\..\\..\\evil3.txt", "ok/fine.txt", "ok/./dot.txt", "win\\style.txt"]:
        z.writestr(entry(name), "data of " + name)
    z.writestr(entry("folder/"), "")
    z.writestr(*link("link", "../outside"))
    z.writestr(*link("ok/link2", "/etc/passwd"))
)";

TEST_F(ZipReaderTest, UnsafeEntriesAndLinksAreSkippedAndNothingLandsOutside) {
  // Drives and "\\" are Windows readings: in an archive made on Unix they are parts of names.
  struct Case {
    int host;
    QStringList tree;
  } cases[] = {
      {0,
       {"target/", "target/folder/", "target/ok/", "target/ok/dot.txt", "target/ok/fine.txt", "target/win/",
        "target/win/style.txt"}},
      {3,
       {"target/", "target/C:/", "target/C:/drive.txt", "target/a\\..\\..\\evil3.txt", "target/c:drive2.txt",
        "target/folder/", "target/ok/", "target/ok/dot.txt", "target/ok/fine.txt", "target/win\\style.txt"}},
  };
  // The same names are read in two ways. For host 0, "win\style.txt" becomes a file in the folder
  // win, while the drive names and the "a\..\..\evil3.txt" climb are skipped. For host 3 these are
  // plain names and are kept, the climb as a single file. Neither tree holds link or link2.
  for (const Case& c : cases) {
    QString archive = env.Path(QString("hostile%1.zip").arg(c.host));
    ToolRun made = RunPython(QString::fromUtf8(kPythonHostile), {archive, QString::number(c.host)});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    QString parent = env.Path(QString("parent%1").arg(c.host));
    QDir().mkpath(parent);

    ExtractAll(archive, parent + "/target");

    // Lists the folder above the target, so "../evil1.txt", which would land beside target, shows
    // up as an extra line.
    EXPECT_EQ(ListTree(parent), c.tree) << c.host;
    // This entry follows the refused ones in the archive, so it also shows that skipping an entry
    // does not end the extraction.
    EXPECT_EQ(TempEnv::ReadFile(parent + "/target/ok/fine.txt"), "data of ok/fine.txt");
    EXPECT_FALSE(QFileInfo::exists(env.Path("evil1.txt")));
    EXPECT_FALSE(QFileInfo::exists(env.Path("evil2.txt")));
    EXPECT_FALSE(QFileInfo::exists(env.Path("evil3.txt")));
    EXPECT_FALSE(QFileInfo::exists("/abs.txt"));
  }
}

// Whatever byte of an archive is damaged, the outcome is an EFileError or exactly the original
// files inside the target folder: never a crash, never a write elsewhere, never a file missing,
// under another name or with other contents.
TEST_F(ZipReaderTest, EveryDamagedByteIsRefusedOrHarmless) {
  QString save = env.Path("save");
  // Kept tiny because the archive is extracted once for every byte it has.
  QMap<QString, QByteArray> small{{"sub/a.txt", TextBytes(600)}, {"b.bin", RandomBytes(40, 11)}};
  WriteTree(save, small, kWhen);
  QString good = env.Path("good.zip");
  WriteArchive(good, ListSaveFiles(save));
  QByteArray bytes = TempEnv::ReadFile(good);
  QString parent = env.Path("parent");
  // Written before the snapshot, so that this file is already part of it; otherwise the last
  // comparison would see it as new.
  TempEnv::WriteFile(env.Path("damaged.zip"), bytes);
  const QStringList before = ListTree(env.Root());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    QByteArray copy = bytes;
    // Flipping all eight bits changes any value: 0x50 becomes 0xaf, 0x00 becomes 0xff.
    copy[i] = char(copy[i] ^ 0xff);
    QString archive = env.Path("damaged.zip");
    TempEnv::WriteFile(archive, copy);
    // A folder of its own for each byte, so files left by one run cannot complete the next.
    // Another kind of exception than EFileError is not caught and fails the test.
    QString target = parent + QString("/t%1").arg(i);
    try {
      ExtractAll(archive, target);
      EXPECT_EQ(ReadTree(target), small) << "byte " << i;
    } catch (const EFileError&) {
    }
  }
  // Folders are listed with a trailing "/", so "t12/" matches by itself, while a plain file named
  // "t12" would not.
  for (const QString& path : ListTree(parent))
    EXPECT_TRUE(QRegularExpression("^t\\d+/").match(path).hasMatch()) << path.toStdString();
  QStringList elsewhere = ListTree(env.Root()).filter(QRegularExpression("^(?!parent/)"));
  EXPECT_EQ(elsewhere, before);
}

// Damage in the central directory alone: each record must agree with its entry's local header, or
// a file would come back under another name, be skipped, or come back empty as a success.
TEST(ZipDirectoryTest, ADirectoryThatDisagreesWithTheLocalHeadersIsRefused) {
  const QByteArray good = MakeZip({{"slot1.sav", "some saved data"}, {"b.sav", "more"}});
  // Start of the first central directory record, the one for slot1.sav. The cases count from here:
  // flags at 8, method at 10, CRC at 16, the two sizes at 20 and 24, the top byte of the external
  // attributes at 41, the name at 46. In the "sizes" case both sizes of the 15-byte file become
  // 14, so the directory agrees with itself and only the local header contradicts it.
  const qsizetype cd = good.indexOf("PK\x01\x02");
  ASSERT_GT(cd, 0);
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> damage;
  } cases[] = {
      {"name", [&](QByteArray& z) { z[cd + 46] = 'r'; }},
      {"method", [&](QByteArray& z) { z[cd + 10] = 8; }},
      {"flags", [&](QByteArray& z) { z[cd + 8] = char(z[cd + 8] ^ 0x02); }},
      {"sizes and CRC of an empty file",
       [&](QByteArray& z) { z.replace(cd + 16, 12, QByteArray(12, '\0')); }},
      {"sizes", [&](QByteArray& z) { z[cd + 20] = z[cd + 24] = char(z[cd + 24] - 1); }},
      {"no file type known", [&](QByteArray& z) { z[cd + 41] = char(z[cd + 41] ^ 0xff); }},
  };
  TempEnv env;
  for (const Case& c : cases) {
    QByteArray damaged = good;
    c.damage(damaged);
    // Guards the table: a case that writes a value already there would damage nothing and test
    // nothing.
    ASSERT_NE(damaged, good) << c.what;
    const QString archive = env.Path("damaged.zip");
    TempEnv::WriteFile(archive, damaged);
    EXPECT_THROW(ListArchive(archive), EFileError) << c.what;
    EXPECT_THROW(ExtractAll(archive, env.Path(QString("t-%1").arg(c.what))), EFileError) << c.what;
  }
  // The undamaged archive must open, or the refusals above could have come from something else in
  // it.
  TempEnv::WriteFile(env.Path("good.zip"), good);
  EXPECT_EQ(ListArchive(env.Path("good.zip")).size(), 2);
}

TEST(SafeEntryPathTest, KeepsRelativeNamesAndRejectsEscapes) {
  // "\\" and drives are Windows readings: for names made on Unix they are ordinary characters.
  struct Case {
    const char* name;
    const char* unixPath;     // "" when skipped
    const char* windowsPath;  // "" when skipped
  } cases[] = {
      {"slot1.sav", "slot1.sav", "slot1.sav"},
      {"profiles/slot1.sav", "profiles/slot1.sav", "profiles/slot1.sav"},
      {"profiles\\slot1.sav", "profiles\\slot1.sav", "profiles/slot1.sav"},
      {"./a//b/./c", "a/b/c", "a/b/c"},
      {"folder/", "folder", "folder"},
      {"..", "", ""},
      {"../x", "", ""},
      {"a/../x", "x", "x"},  // stays inside: normalised
      {"a/../../x", "", ""},
      {"a\\..\\x", "a\\..\\x", "x"},
      {"..\\x", "..\\x", ""},
      {"/etc/passwd", "", ""},
      {"\\server\\share", "\\server\\share", ""},
      {"C:/x", "C:/x", ""},
      {"d:x", "d:x", ""},
      {"q:save.dat", "q:save.dat", ""},
      {"", "", ""},
      {"..x/y..", "..x/y..", "..x/y.."},
  };
  // Each name is read as Unix (false) and as Windows (true). "a\..\x" is one odd name on Unix; on
  // Windows it splits into a, .. and x, which leaves "x". In "a/../../x" the second ".." has
  // nothing left to cancel, so the result is empty. Dots count only when they are the whole part,
  // as "..x/y.." shows.
  for (const Case& c : cases) {
    EXPECT_EQ(SafeEntryPath(c.name, false), QByteArray(c.unixPath)) << c.name;
    EXPECT_EQ(SafeEntryPath(c.name, true), QByteArray(c.windowsPath)) << c.name;
  }
  // Kept out of the table because a const char* would end at the zero byte and test plain "a".
  EXPECT_EQ(SafeEntryPath(QByteArray("a\0b", 3), false), QByteArray());
}

// Entries that bring their own folders, and later entries of the same name.
TEST_F(ZipReaderTest, LaterEntryOfTheSameNameWins) {
  QString archive = env.Path("dup.zip");
  ToolRun made = RunPython(
      "import sys, zipfile, warnings\nwarnings.simplefilter('ignore')\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    z.writestr('s.sav', 'old')\n    z.writestr('s.sav', 'new')\n",
      {archive});
  ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
  ExtractAll(archive, env.Path("out"));
  // Both entries lead to one path, so a single file is left, holding the contents of the second.
  EXPECT_EQ(ReadTree(env.Path("out")), (QMap<QString, QByteArray>{{"s.sav", "new"}}));
}

// Large entries are inflated while they are written: piece by piece where the stream is cut into
// independent pieces (ours), through zlib from where it is not (Info-ZIP's one stream; pigz's
// blocks, each primed with the one before, so only its first piece stands alone).
TEST_F(ZipReaderTest, LargeEntriesOfEveryMakerRestoreByteForByte) {
  const QString save = env.Path("save");
  QByteArray mixed = TextBytes(3 << 20);
  mixed.replace(1 << 20, 300000, RandomBytes(300000, 12));
  // 00 00 ff ff also ends the empty block that a deflate flush writes between pieces. Here it
  // stands in the data itself, at 525 places between 2 MiB and 2.5 MiB, where it must not be taken
  // for a cut. Each replacement has the same length, so the size stays 3 MiB.
  for (qsizetype at = 2 << 20; at < (5 << 19); at += 1000)
    mixed.replace(at, 4, QByteArray("\0\0\xff\xff", 4));
  WriteTree(save, {{"world.sav", mixed}}, kWhen);
  struct Maker {
    const char* label;
    QString program;
    QStringList args;
  } makers[] = {
      {"ours", {}, {}},
      {"Info-ZIP", "zip", {"-q", "-6", env.Path("Info-ZIP.zip"), "world.sav"}},
      {"pigz", "bash", {"-c", "pigz -K -k -c world.sav > " + env.Path("pigz.zip")}},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.label);
    const QString archive = env.Path(QString(m.label) + ".zip");
    if (m.program.isEmpty()) {
      WriteArchive(archive, ListSaveFiles(save));
    } else {
      // Run inside save, so the entry is named just world.sav. pigz goes through bash because its
      // output is redirected, which needs a shell.
      ToolRun run = RunTool(m.program, m.args, save);
      ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    }
    const QString out = env.Path(QString("out-") + m.label);
    ExtractAll(archive, out, {2, 4096});  // every entry streamed
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both 3 MiB values on a mismatch.
    EXPECT_TRUE(TempEnv::ReadFile(out + "/world.sav") == mixed);
  }
}

}  // namespace
