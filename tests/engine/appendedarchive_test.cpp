// A ZIP archive appended to a program file: written, found again and copied out; a file cut
// short or damaged after the program's own bytes is never taken for a plain program.
#include "engine/zip/appendedarchive.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "common/errors.h"
#include "engine/zip/zipreader.h"
#include "engine/zip/zipwriter.h"
#include "support/tempenv.h"
#include "ziptools.h"

class AppendedArchiveTest : public TempEnvTest {
 protected:
  void SetUp() override {
    TempEnv::WriteFile(program(), RandomBytes(kProgramSize, 7));
    WriteTree(env.Path("files"), {{"Sorvane", RandomBytes(300000, 1)}, {"languages/a.po", "msgid"}},
              QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    WriteArchive(archive(), {ZipSource(QStringLiteral("Sorvane"), env.Path("files/Sorvane")),
                             ZipSource(QStringLiteral("languages/a.po"), env.Path("files/languages/a.po"))});
    WriteAppendedArchive(program(), archive(), bundle());
  }
  QString program() const { return env.Path("program"); }
  QString archive() const { return env.Path("payload.zip"); }
  QString bundle() const { return env.Path("bundle"); }
  static constexpr qsizetype kProgramSize = 5000;
};

TEST_F(AppendedArchiveTest, TheArchiveFollowsTheProgramAndComesOutWhole) {
  const QByteArray written = TempEnv::ReadFile(bundle());
  EXPECT_EQ(written.left(kProgramSize), TempEnv::ReadFile(program()));
  EXPECT_TRUE(QFileInfo(bundle()).isExecutable());

  const auto where = FindAppendedArchive(bundle(), kProgramSize);
  ASSERT_TRUE(where);
  EXPECT_EQ(where->offset, quint64(kProgramSize));
  EXPECT_EQ(where->length, quint64(QFileInfo(archive()).size()));
  CopyAppendedArchive(bundle(), *where, env.Path("copy.zip"));
  EXPECT_EQ(TempEnv::ReadFile(env.Path("copy.zip")), TempEnv::ReadFile(archive()));
  EXPECT_EQ(QFileInfo(env.Path("copy.zip")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            0);
  ExtractAll(env.Path("copy.zip"), env.Path("out/files"));
  EXPECT_EQ(ReadTree(env.Path("out/files")), ReadTree(env.Path("files")));

  // A program with nothing after it carries no archive.
  EXPECT_EQ(FindAppendedArchive(program(), kProgramSize), std::nullopt);
}

TEST_F(AppendedArchiveTest, BytesAfterTheProgramThatAreNotExactlyAnArchiveAndItsTrailerAreDamage) {
  const QByteArray whole = TempEnv::ReadFile(bundle());
  const auto flipped = [&whole](qsizetype at) {
    QByteArray b = whole;
    b[at] = char(b[at] ^ 0x20);
    return b;
  };
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"cut short inside the archive", whole.left(whole.size() / 2)},
      {"cut short by one byte", whole.left(whole.size() - 1)},
      {"one byte more", whole + "x"},
      {"bytes without a trailer", TempEnv::ReadFile(program()) + "appended"},
      {"a damaged magic", flipped(whole.size() - 1)},
      {"an offset that is not the program's end", flipped(whole.size() - 24)},
      {"a length that does not reach the trailer", flipped(whole.size() - 16)},
  };
  for (const auto& c : cases) {
    TempEnv::WriteFile(env.Path("damaged"), c.bytes);
    EXPECT_THROW(FindAppendedArchive(env.Path("damaged"), kProgramSize), EFileError) << c.what;
  }
  // The program's end as the reader of the program file sees it decides, not the trailer.
  EXPECT_THROW(FindAppendedArchive(bundle(), kProgramSize - 1), EFileError);
  EXPECT_THROW(FindAppendedArchive(env.Path("missing"), kProgramSize), EFileError);
}
