#include "platform/elevation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include "support/tempenv.h"

using platform::ElevationMethod;
using platform::RunAsAdmin;
using platform::SplitCommandLine;

TEST(SplitCommandLine, ReadsArgumentsAsWindowsProgramsDo) {
  using Args = std::vector<std::string>;
  const struct {
    const char* line;
    Args args;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"/update", {"/update"}},
      {"  /update \t /silent  ", {"/update", "/silent"}},
      {R"("C:\Program Files\Sorvane" /update)", {R"(C:\Program Files\Sorvane)", "/update"}},
      {R"(ab"c d"e)", {"abc de"}},
      {R"("")", {""}},
      {R"(a "" b)", {"a", "", "b"}},
      {R"(a\b a\\b)", {R"(a\b)", R"(a\\b)"}},
      {R"(C:\dir\ x)", {R"(C:\dir\)", "x"}},
      {R"(a\"b)", {R"(a"b)"}},
      {R"(a\\"b c")", {R"(a\b c)"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"("a\\" b)", {R"(a\)", "b"}},
      {R"("a""b")", {R"(a"b)"}},
      {R"("a"" b")", {R"(a")", "b"}},
      {R"(""")", {R"(")"}},
      {R"("unterminated group)", {"unterminated group"}},
      {"$(touch x); rm -rf / | cat", {"$(touch", "x);", "rm", "-rf", "/", "|", "cat"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

namespace {

// A program that records its arguments (NUL-separated) in a marker file, written aside and
// renamed so that a reader never sees half of it.
QString RecordingScript(const QString& path, const QString& marker) {
  TempEnv::WriteFile(path, QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                               .arg(marker)
                               .toUtf8());
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

// The arguments the started program recorded; the program runs on its own, so wait for it.
std::vector<std::string> WaitForMarker(const QString& marker) {
  for (int i = 0; i < 200 && !QFile::exists(marker); ++i) QThread::msleep(25);
  std::vector<std::string> args;
  if (!QFile::exists(marker)) return args;
  const QByteArray data = TempEnv::ReadFile(marker);
  for (const QByteArray& a : data.split('\0')) args.push_back(a.toStdString());
  args.pop_back();  // after the last NUL
  return args;
}

}  // namespace

class RunAsAdminTest : public TempEnvTest {};

TEST_F(RunAsAdminTest, AsRootTheProgramStartsDirectlyWithItsArgumentsAndNoShell) {
  const QString marker = env.Path("marker");
  const QString setup = RecordingScript(env.Path("tmp/Sorvane Setup"), marker);
  ElevationMethod root;
  root.AlreadyElevated = true;
  ASSERT_TRUE(RunAsAdmin(setup.toStdString(), R"(/update "C:\Program Files\x" $(touch pwned);)", root));
  EXPECT_EQ(WaitForMarker(marker),
            (std::vector<std::string>{"/update", R"(C:\Program Files\x)", "$(touch", "pwned);"}));
  EXPECT_FALSE(QFile::exists(env.Work() + "/pwned"));
}

TEST_F(RunAsAdminTest, WithoutRootTheProgramGoesThroughTheElevator) {
  const QString marker = env.Path("marker");
  ElevationMethod user;
  user.Elevator = RecordingScript(env.Path("pkexec"), marker).toStdString();
  const QString setup = RecordingScript(env.Path("tmp/setup"), env.Path("unused"));
  ASSERT_TRUE(RunAsAdmin(setup.toStdString(), "/update", user));
  EXPECT_EQ(WaitForMarker(marker), (std::vector<std::string>{setup.toStdString(), "/update"}));
}

TEST_F(RunAsAdminTest, NothingStartsWithoutAWayToElevateOrAnExecutableFile) {
  const QString marker = env.Path("marker");
  const QString setup = RecordingScript(env.Path("tmp/setup"), marker);
  EXPECT_FALSE(RunAsAdmin(setup.toStdString(), "/update", ElevationMethod{}));

  ElevationMethod root;
  root.AlreadyElevated = true;
  EXPECT_FALSE(RunAsAdmin(env.Path("tmp/missing").toStdString(), "", root));
  TempEnv::WriteFile(env.Path("tmp/plain"), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
  EXPECT_FALSE(RunAsAdmin(env.Path("tmp/plain").toStdString(), "", root));  // not executable
  QThread::msleep(200);
  EXPECT_FALSE(QFile::exists(marker));
}

// pkexec ends with 126 when the user declines and 127 when it may not or cannot ask; either way
// nothing started, and the caller must learn it. When it goes on, it replaces itself with the
// program.
TEST_F(RunAsAdminTest, ADeclinedOrFailedElevationIsReportedAndAStartedOneIsNot) {
  const QString marker = env.Path("marker");
  const QString setup = RecordingScript(env.Path("tmp/setup"), marker);
  const auto elevator = [&](const QString& name, const QByteArray& body) {
    const QString path = env.Path(name);
    TempEnv::WriteFile(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ElevationMethod method;
    method.Elevator = path.toStdString();
    method.OutcomeWait = std::chrono::seconds(20);
    return method;
  };
  EXPECT_FALSE(RunAsAdmin(setup.toStdString(), "/update", elevator("declines", "exit 126")));
  EXPECT_FALSE(RunAsAdmin(setup.toStdString(), "/update", elevator("fails", "exit 127")));
  // The answer comes after a while, as when the user reads the password prompt first.
  EXPECT_FALSE(RunAsAdmin(setup.toStdString(), "/update", elevator("slowno", "sleep 0.3; exit 126")));
  EXPECT_FALSE(QFile::exists(marker));
  ASSERT_TRUE(RunAsAdmin(setup.toStdString(), "/update", elevator("slowyes", "sleep 0.3; exec \"$@\"")));
  EXPECT_EQ(WaitForMarker(marker), (std::vector<std::string>{"/update"}));
  // An elevator still asking when the wait ends is taken as started.
  ElevationMethod asking = elevator("asking", "sleep 2; exit 126");
  asking.OutcomeWait = std::chrono::milliseconds(100);
  EXPECT_TRUE(RunAsAdmin(setup.toStdString(), "", asking));
}
