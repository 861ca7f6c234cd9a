// Linux file names are bytes: names that are not UTF-8, and names with ":" or "\" in them, go
// into an archive and come back exactly; only archives made on Windows get Windows readings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "engine/enginetestsupport.h"
#include "engine/foldercontents.h"
#include "engine/savefiles.h"
#include "engine/zip/zipreader.h"
#include "engine/zip/zipwriter.h"
#include "platform/rawfiles.h"
#include "ziptools.h"

namespace {

class OddNamesTest : public TempEnvTest {
 protected:
  // Qt cannot name these files, so it could not remove them with the temporary folder.
  void TearDown() override {
    std::string error;
    platform::RemoveTree(QFile::encodeName(env.Root()).toStdString() + "/", error);
  }
};

// The stored name bytes (in hex) and the UTF-8 flag of every entry, as Python's zipfile reads
// them (it decodes unflagged names as code page 437, so they are encoded back).
const char* kPythonFlags = R"(
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    utf8 = i.flag_bits & 0x800
    print(i.orig_filename.encode("utf-8" if utf8 else "cp437").hex(), utf8)
)";

TEST_F(OddNamesTest, EveryNameGoesIntoTheArchiveAndComesBackByteForByte) {
  struct Case {
    QByteArray name;
    bool utf8Flag;
  } cases[] = {
      {"sl\xf6t1/save.dat", false},  // a folder in Latin-1
      {"b\xe9.sav", false},          // a file in Latin-1
      {"q:save.dat", false},         // a drive on Windows, a plain name here
      {"x\\y.sav", false},           // a separator on Windows, a plain name here
      {"C:\\abs.sav", false},       {"\xc3\xb1/\xc3\xbc.sav", true},  // UTF-8
      {"plain.sav", false},
  };
  const QByteArray save = QFile::encodeName(env.Path("save"));
  QMap<QByteArray, QByteArray> tree;
  for (const Case& c : cases) {
    tree.insert(c.name, "data of " + c.name);
    WriteRawFile(save + '/' + c.name, "data of " + c.name);
  }
  const QString archive = env.Path("odd.zip");
  WriteArchive(archive, ListSaveFiles(env.Path("save")));

  EXPECT_EQ(RunTool("unzip", {"-t", archive}).exitCode, 0);
  const ToolRun flags = RunPython(QString::fromUtf8(kPythonFlags), {archive});
  ASSERT_EQ(flags.exitCode, 0) << flags.output.toStdString();
  for (const Case& c : cases)
    EXPECT_TRUE(flags.output.toUtf8().contains(c.name.toHex() + (c.utf8Flag ? " 2048\n" : " 0\n")))
        << c.name.toStdString() << "\n"
        << flags.output.toStdString();

  // Back through our reader, and through Info-ZIP's, which writes the bytes back as they are.
  ExtractAll(archive, env.Path("ours"));
  EXPECT_EQ(ReadRawTree(QFile::encodeName(env.Path("ours"))), tree);
  QDir().mkpath(env.Path("infozip"));
  ASSERT_EQ(RunTool("unzip", {"-q", archive, "-d", env.Path("infozip")}).exitCode, 0);
  EXPECT_EQ(ReadRawTree(QFile::encodeName(env.Path("infozip"))), tree);
}

TEST_F(OddNamesTest, NamesAreReadAsTheSystemThatMadeTheArchiveWroteThem) {
  constexpr quint16 kUnix = 0x031E, kDos = 0x0014, kNtfs = 0x0B14, kVfat = 0x0E14;
  struct Case {
    QByteArray raw;
    quint16 madeBy;
    bool utf8;
    QByteArray path;  // what lands below the target; empty: skipped
  } cases[] = {
      {"sl\xf6t1/a.sav", kUnix, false, "sl\xf6t1/a.sav"},
      {"dir\\file.sav", kUnix, false, "dir\\file.sav"},
      {"q:save.dat", kUnix, false, "q:save.dat"},
      {"dir\\file.sav", kDos, false, "dir/file.sav"},
      {"dir\\file.sav", kNtfs, true, "dir/file.sav"},
      {"q:save.dat", kNtfs, false, ""},
      {"C:\\Windows\\evil.sav", kDos, false, ""},
      {"\x81"
       "ber.sav",
       kDos, false,
       "\xc3\xbc"
       "ber.sav"},  // code page 437
      {"\x81"
       "ber.sav",
       kVfat, false,
       "\xc3\xbc"
       "ber.sav"},
      {"\xc3\xbc.sav", kUnix, true, "\xc3\xbc.sav"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const QString archive = env.Path(QString("made%1.zip").arg(i));
    const QString target = env.Path(QString("out%1").arg(i++));
    TempEnv::WriteFile(archive, MakeZip({{QString(), "contents", 0, 0, false, c.raw, c.madeBy, c.utf8}}));
    ExtractAll(archive, target);
    const QMap<QByteArray, QByteArray> expected = c.path.isEmpty()
                                                      ? QMap<QByteArray, QByteArray>{}
                                                      : QMap<QByteArray, QByteArray>{{c.path, "contents"}};
    EXPECT_EQ(ReadRawTree(QFile::encodeName(target)), expected)
        << c.raw.toStdString() << " made by " << c.madeBy;
  }
}

TEST_F(OddNamesTest, ARestoreReplacesFoldersWhateverTheBytesOfTheirNames) {
  const QByteArray save = QFile::encodeName(env.Path("save"));
  WriteRawFile(save + "/sl\xf6t1/stale.sav", "from before");
  WriteRawFile(save + "/b\xe9.sav", "old");
  const QString archive = env.Path("a.zip");
  TempEnv::WriteFile(archive, MakeZip({{QString(), "new", 0, 0, false, "b\xe9.sav", 0x031E, false}}));

  EXPECT_EQ(ReplaceFolderContents(env.Path("save"), archive, LinkRules()), QStringList{});

  EXPECT_EQ(ReadRawTree(save), (QMap<QByteArray, QByteArray>{{"b\xe9.sav", "new"}}));
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(platform::ListNames(save.toStdString(), names, error));
  EXPECT_EQ(names, std::vector<std::string>{"b\xe9.sav"});  // the old folder is gone too
}

}  // namespace
