#include "common/versiontools.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "common/errors.h"
#include "support/tempenv.h"

namespace {
const QString kSetupProbe = QStringLiteral(SORVANE_TEST_BIN_DIR "/setup_version_probe");
}

TEST(CompareVer, ComparesTheFourFieldsAsNumbers) {
  struct Case {
    const char *a, *b;
    int expected;
  };
  const Case cases[] = {
      {"0.11.3.0", "0.9.9.9", 1},   {"1.0.0.0", "1.0.0.0", 0},   {"1.0.0.1", "1.0.0.2", -1},
      {"0.11.3.0", "0.011.3.0", 0}, {"1.2.3.4.9", "1.2.3.4", 0}, {"2.0.0.0", "10.0.0.0", -1},
      {"0.80.4.0", "0.80.3.99", 1}, {"-1.0.0.0", "0.0.0.0", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareVer(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(CompareVer, AMissingOrNonNumericFieldRaisesEvenWhenAnEarlierOneDecides) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.0", "1.0.0.0"},      {"2.0.0.0", "1.0.0"},  {"1.0.0.x", "1.0.0.0"},           {"", "0.0.0.0"},
      {"1.0.0. 1", "1.0.0.1"}, {"1..0.0", "1.0.0.0"}, {"99999999999.0.0.0", "1.0.0.0"},
  };
  for (const auto& [a, b] : cases) EXPECT_THROW(CompareVer(a, b), EConvertError) << a << " vs " << b;
}

TEST(Version, EachProgramReportsTheVersionStampedIntoIt) {
  EXPECT_EQ(GetVersion(), "0.11.3.0");  // test programs carry Sorvane's version
  EXPECT_EQ(GetFileVersionString(QCoreApplication::applicationFilePath()), "0.11.3.0");

  QProcess probe;
  probe.start(kSetupProbe, {});
  ASSERT_TRUE(probe.waitForFinished(30000)) << kSetupProbe.toStdString();
  EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "0.80.4.0");
  EXPECT_EQ(GetFileVersionString(kSetupProbe), "0.80.4.0");
  const platform::TFileVersionInfo v = GetFileVersion(kSetupProbe);
  EXPECT_EQ(std::tie(v.Major, v.Minor, v.Revision, v.Build), std::make_tuple(0u, 80u, 4u, 0u));
}

class FileVersion : public TempEnvTest {};

TEST_F(FileVersion, FilesWithoutAStampGiveZeros) {
  TempEnv::WriteFile(env.Path("plain.txt"), "no version here\n");
  TempEnv::WriteFile(env.Path("broken"), "\x01SORVANE-FILE-VERSION:1.2.x.4 and \x01SORVANE-FILE-VERSION:");
  for (const QString& path : {env.Path("plain.txt"), env.Path("broken"), env.Path("missing.exe")})
    EXPECT_EQ(GetFileVersionString(path), "0.0.0.0") << path.toStdString();
}

TEST_F(FileVersion, TheStampIsFoundAnywhereInALargeFile) {
  // Put together at run time, so that this test program does not carry a second stamp itself.
  const QByteArray stamp =
      QByteArray("\x01SORVANE-FILE-") + QByteArray("VERSION:") + QByteArray::number(1) + ".2.3.4";
  const qsizetype block = 1 << 20;  // the reader's block size: a stamp may straddle two blocks
  for (qsizetype before : {qsizetype(0), block - 10, block - 1, 3 * block + 5}) {
    TempEnv::WriteFile(env.Path("big"), QByteArray(before, 'z') + stamp + QByteArray(100, '\0'));
    EXPECT_EQ(GetFileVersionString(env.Path("big")), "1.2.3.4") << before;
  }
}
