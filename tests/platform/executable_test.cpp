// The running program's own file, and where the program in an executable file ends.
#include "platform/executable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "support/tempenv.h"

using platform::ExecutableImageSize;

class ExecutableTest : public TempEnvTest {};

TEST_F(ExecutableTest, TheImageOfAProgramEndsWhereBytesAppendedToItBegin) {
  const QString self = QString::fromStdString(platform::ExecutablePath());
  const QByteArray program = TempEnv::ReadFile(QString::fromStdString(platform::RunningExecutableFile()));
  ASSERT_EQ(program, TempEnv::ReadFile(self));
  // The test program has nothing appended, so its image must reach to the last byte of its file.
  EXPECT_EQ(ExecutableImageSize(self.toStdString()), std::uint64_t(program.size()));

  const QString appended = env.Path("appended");
  TempEnv::WriteFile(appended, program + QByteArray(5000, 'x'));
  // The 5000 added bytes must not count: the size stays that of the program alone, which is also
  // the offset where the added bytes begin.
  EXPECT_EQ(ExecutableImageSize(appended.toStdString()), std::uint64_t(program.size()));

  // Not a program of this system, or too little of one to tell.
  const struct {
    const char* what;
    QByteArray bytes;
  } others[] = {
      {"empty", ""},
      {"a script", "#!/bin/sh\necho hello\n"},
      {"only the ELF header", program.left(64)},
      {"cut inside the section table", program.left(program.size() - 10)},
      {"the other byte order", QByteArray(program).replace(5, 1, "\x02")},
  };
  // Each of these must give no size at all, not a guess such as the file's length. The byte at
  // offset 5 of an ELF file tells its byte order, so changing that one byte makes a whole program
  // foreign.
  for (const auto& o : others) {
    TempEnv::WriteFile(env.Path("other"), o.bytes);
    EXPECT_EQ(ExecutableImageSize(env.Path("other").toStdString()), std::nullopt) << o.what;
  }
  EXPECT_EQ(ExecutableImageSize(env.Path("missing").toStdString()), std::nullopt);
}
