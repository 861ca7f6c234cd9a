#include "common/inifile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>

#include "common/errors.h"
#include "support/tempenv.h"

class IniFile : public TempEnvTest {
 protected:
  QString Write(const QByteArray& content) {
    const QString path = env.Path("work/test.ini");
    TempEnv::WriteFile(path, content);
    return path;
  }
};

TEST_F(IniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
  const TIniFile ini(
      Write("\xEF\xBB\xBF; comment\r\n[Cloud]\r\nFolder = /home/ana/Nube \r\n[update]\nURL=http://x/?a=b\n"
            "Empty=\n"));
  EXPECT_EQ(ini.ReadString("cloud", "FOLDER", "def"), "/home/ana/Nube ");  // a folder may end in a blank
  EXPECT_EQ(ini.ReadString("Update", "url", "def"), "http://x/?a=b");      // only the first "=" splits
  EXPECT_EQ(ini.ReadString("Update", "Empty", "def"), "");
  EXPECT_EQ(ini.ReadString("Update", "Missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("Missing", "Folder", "def"), "def");
  EXPECT_EQ(ini.ReadSections(), (QStringList{"Cloud", "update"}));
  EXPECT_EQ(ini.ReadSection("UPDATE"), (QStringList{"URL", "Empty"}));
}

TEST_F(IniFile, BooleansAndIntegersFollowTheStoredForms) {
  const TIniFile ini(
      Write("[S]\nOne=1\nOneAnd=10\nYes=yes\nTrue=true\nZero=0\nEmpty=\n"
            "N=600\nNeg=-5\nWord=abc\nHalf=12abc\nHuge=99999999999\nSpaced= 42 \n"));
  const std::pair<const char*, bool> bools[] = {{"One", true},    {"OneAnd", true}, {"Yes", false},
                                                {"True", false},  {"Zero", false},  {"Empty", true},
                                                {"Missing", true}};
  for (const auto& [key, expected] : bools) EXPECT_EQ(ini.ReadBool("S", key, true), expected) << key;
  const std::pair<const char*, int> ints[] = {{"N", 600},   {"Neg", -5},    {"Word", 30},  {"Half", 30},
                                              {"Huge", 30}, {"Spaced", 42}, {"Empty", 30}, {"Missing", 30}};
  for (const auto& [key, expected] : ints) EXPECT_EQ(ini.ReadInteger("S", key, 30), expected) << key;
}

TEST_F(IniFile, WritingKeepsEveryOtherLineInPlace) {
  const QString path = Write(
      "; made by hand\n"
      "[Cloud]\n"
      "FOLDER = /old\n"
      "Unknown=keep me\n"
      "\n"
      "[Other]\n"
      "# a comment\n"
      "x=\xff\xfe not utf-8\n");
  TIniFile ini(path);
  ini.WriteString("cloud", "Folder", "/new");
  ini.WriteInteger("Cloud", "SweepInterval", 600);
  ini.WriteBool("Update", "Auto", true);
  ini.WriteBool("Update", "Enabled", false);
  ini.UpdateFile();
  EXPECT_EQ(TempEnv::ReadFile(path),
            "; made by hand\n"
            "[Cloud]\n"
            "FOLDER=/new\n"
            "Unknown=keep me\n"
            "SweepInterval=600\n"
            "\n"
            "[Other]\n"
            "# a comment\n"
            "x=\xff\xfe not utf-8\n"
            "\n"
            "[Update]\n"
            "Auto=1\n"
            "Enabled=0\n");
}

TEST_F(IniFile, ANewFileGetsItsFoldersAndAnEmptyLineBetweenSections) {
  const QString path = env.Path("deep/er/list.ini");
  TIniFile ini(path);
  ini.WriteInteger("Main", "GameCount", 1);
  ini.WriteString("g0", "Name", "Juego\nroto\r\n[Cloud]");  // a value never starts a line
  ini.UpdateFile();
  EXPECT_EQ(TempEnv::ReadFile(path), "[Main]\nGameCount=1\n\n[g0]\nName=Juego roto [Cloud]\n");
  EXPECT_FALSE(TIniFile(path).SectionExists("Cloud"));
}

TEST_F(IniFile, DamagedFilesReadWhatCanBeReadWithoutCrashing) {
  QByteArray junk;
  for (int i = 0; i < 4096; ++i) junk += char((i * 7919) % 256);
  const QByteArray cases[] = {
      junk + "\n[S]\nKey=v\n",
      "Key=outside any section\n[S]\nKey=v\n",
      QByteArray(3 * 1024 * 1024, 'x') + "\n[S]\nKey=v\n",
      "[S\n[]\n=novalue\n[S]\nKey=v\n[S]\nKey=second\n",
      QByteArray("[S]\0\nKey=v\n", 11) + "[S]\nKey=v\n",
  };
  for (const QByteArray& content : cases) {
    TIniFile ini(Write(content));
    EXPECT_EQ(ini.ReadString("S", "Key", "def"), "v") << content.left(30).toStdString();
    ini.WriteString("S", "New", "1");
    EXPECT_NO_THROW(ini.UpdateFile());
    QByteArray written = TempEnv::ReadFile(ini.FileName());
    written.replace("New=1\n", "");
    EXPECT_EQ(written, content) << content.left(30).toHex().toStdString();  // every other byte kept
  }
}

TEST_F(IniFile, AFileTooLargeToReadWholeIsNeverWrittenBack) {
  const QString path = Write("[S]\nKey=v\n");
  QFile f(path);
  ASSERT_TRUE(f.resize(TIniFile::kMaxFileSize + 10));
  TIniFile ini(path);
  EXPECT_TRUE(ini.Truncated());
  EXPECT_EQ(ini.ReadString("S", "Key", "def"), "v");
  ini.WriteString("S", "Key", "w");
  EXPECT_THROW(ini.UpdateFile(), EFileError);
  EXPECT_EQ(QFileInfo(path).size(), TIniFile::kMaxFileSize + 10);
}

TEST_F(IniFile, AFailedWriteRaisesAndLeavesNoTemporaryFile) {
  TempEnv::WriteFile(env.Path("blocker"), "a file where a folder should be");
  TIniFile inside(env.Path("blocker/list.ini"));
  inside.WriteString("S", "K", "v");
  EXPECT_THROW(inside.UpdateFile(), EFileError);

  QDir().mkpath(env.Path("work/dir.ini"));  // the name is taken by a folder
  TIniFile taken(env.Path("work/dir.ini"));
  taken.WriteString("S", "K", "v");
  EXPECT_THROW(taken.UpdateFile(), EFileError);
  EXPECT_EQ(QDir(env.Work()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"dir.ini"});
}

// A disk that fills up while the file is written: the write fails part way, as the kernel's file
// size limit makes it fail here (with SIGXFSZ ignored, the write returns EFBIG).
TEST_F(IniFile, AWriteThatRunsOutOfSpaceRaisesAndLeavesTheFileAsItWas) {
  const QByteArray before = "[Main]\nCount=1\n";
  const QString path = Write(before);
  TIniFile ini(path);
  ini.WriteString("Main", "Big", QString(64 * 1024, QChar('x')));

  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit limit{}, saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit = saved;
  limit.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &limit);
  bool raised = false;
  try {
    ini.UpdateFile();
  } catch (const EFileError&) {
    raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_TRUE(raised);
  EXPECT_EQ(TempEnv::ReadFile(path), before);
  EXPECT_EQ(QDir(env.Work()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"test.ini"});
}

TEST_F(IniFile, ASectionGivenTwiceIsReadAsOneInFileOrder) {
  const QString path = Write("[Cloud]\nFolder=/a\n\n[Other]\nx=1\n\n[CLOUD]\nFolder=/b\nSweepInterval=600\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Cloud", "Folder", ""), "/a");
  EXPECT_EQ(ini.ReadInteger("Cloud", "SweepInterval", 30), 600);
  EXPECT_EQ(ini.ReadSection("cloud"), (QStringList{"Folder", "SweepInterval"}));
  EXPECT_EQ(ini.ReadSections(), (QStringList{"Cloud", "Other"}));
  ini.WriteInteger("Cloud", "SweepInterval", 60);  // changed where it stands
  ini.WriteString("Cloud", "New", "n");            // new keys go to the first one
  ini.UpdateFile();
  EXPECT_EQ(TempEnv::ReadFile(path),
            "[Cloud]\nFolder=/a\nNew=n\n\n[Other]\nx=1\n\n[CLOUD]\nFolder=/b\nSweepInterval=60\n");
}

TEST_F(IniFile, AFileWithCrLfLineEndsKeepsThemOnTheLinesWeWrite) {
  const QString path = Write("[Cloud]\r\nFolder=/a\r\n");
  TIniFile ini(path);
  ini.WriteString("Cloud", "Folder", "/b");
  ini.WriteString("Misc", "Language", "ca");
  ini.UpdateFile();
  EXPECT_EQ(TempEnv::ReadFile(path), "[Cloud]\r\nFolder=/b\r\n\r\n[Misc]\r\nLanguage=ca\r\n");
  EXPECT_EQ(TIniFile(path).ReadString("misc", "language", ""), "ca");
}

TEST_F(IniFile, AValueKeepsItsTrailingBlanks) {
  const QString path = env.Path("work/list.ini");
  TIniFile ini(path);
  ini.WriteString("g0", "SaveFolder", "/home/u/Saves ");
  ini.WriteString("g0", "Tab", "x\t");
  ini.UpdateFile();
  EXPECT_EQ(TempEnv::ReadFile(path), "[g0]\nSaveFolder=/home/u/Saves \nTab=x\t\n");
  const TIniFile back(path);
  EXPECT_EQ(back.ReadString("g0", "SaveFolder", ""), "/home/u/Saves ");
  EXPECT_EQ(back.ReadString("g0", "Tab", ""), "x\t");
}

// A list of many sections is written and rewritten in order: the keys of a section stay
// together, a key added to an early section goes after its last key, and new sections follow.
TEST_F(IniFile, ManySectionsAreWrittenAndRewrittenInOrder) {
  constexpr int kSections = 20000;
  const QString path = env.Path("work/list.ini");
  QByteArray expected = "[Main]\nCount=" + QByteArray::number(kSections) + "\n";
  {
    TIniFile ini(path);
    ini.WriteInteger("Main", "Count", kSections);
    for (int i = 0; i < kSections; ++i) {
      const QString s = "g" + QString::number(i);
      ini.WriteString(s, "Name", "n" + QString::number(i));
      ini.WriteInteger(s, "N", i);
      expected += "\n[g" + QByteArray::number(i) + "]\nName=n" + QByteArray::number(i) +
                  "\nN=" + QByteArray::number(i) + "\n";
    }
    ini.UpdateFile();
  }
  ASSERT_EQ(TempEnv::ReadFile(path), expected);

  TIniFile ini(path);
  EXPECT_EQ(ini.ReadSections().size(), kSections + 1);
  EXPECT_EQ(ini.ReadString("G12345", "name", ""), "n12345");
  ini.WriteInteger("g7", "N", -7);
  ini.WriteString("g7", "Extra", "e");
  ini.WriteString("g7", "Extra", "f");
  ini.WriteString("new", "K", "v");
  ini.UpdateFile();
  expected.replace("[g7]\nName=n7\nN=7\n", "[g7]\nName=n7\nN=-7\nExtra=f\n");
  expected += "\n[new]\nK=v\n";
  EXPECT_EQ(TempEnv::ReadFile(path), expected);
  EXPECT_EQ(TIniFile(path).ReadSection("g7"), (QStringList{"Name", "N", "Extra"}));
}

// Found by fuzzing: a second byte-order mark turned the first line into a section header once the
// first mark was gone, so the written file read differently.
TEST_F(IniFile, AWrittenFileReadsAsTheDocumentItWasWrittenFrom) {
  const QString path = Write("\xEF\xBB\xBF\xEF\xBB\xBF[]\nk=1\n[S]\nk=2\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("", "k", "def"), "1");
  ini.WriteString("", "k", "3");
  ini.UpdateFile();
  const TIniFile back(path);
  EXPECT_EQ(back.ReadString("", "k", "def"), "3");
  EXPECT_EQ(back.ReadString("S", "k", "def"), "2");
  EXPECT_EQ(TempEnv::ReadFile(path), "[]\nk=3\n[S]\nk=2\n");
}
