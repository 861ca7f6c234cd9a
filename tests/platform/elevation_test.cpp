/*
 * Checks how a parameter string is cut into arguments and how a program is started with them,
 * directly when the process is already elevated and otherwise through an elevator such as pkexec.
 * Programs and elevators are shell scripts in the temporary folder; most of them record the
 * arguments they got in a marker file, which the test waits for and compares. Where nothing may
 * start, RunAsAdmin must return false. The display tests put a script named pkexec first in PATH
 * and polkit action files under another system root, to see when env and the display variables are
 * put before the program.
 */
#include "platform/elevation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "support/tempenv.h"

using platform::ElevationMethod;
using platform::RunAsAdmin;
using platform::SplitCommandLine;

// Backslashes are special only in front of a quote. An even run gives half as many and the quote
// opens or closes a group; an odd run gives half, rounded down, and a literal quote. So two
// backslashes and a quote after a leave one backslash and open a group, while three leave one
// backslash and a quote character.
TEST(SplitCommandLine, ReadsArgumentsAsWindowsProgramsDo) {
  using Args = std::vector<std::string>;
  // A doubled quote inside a group gives one quote character and ends the group: in "a"" b" the
  // blank then splits, giving a" and b, and the last quote opens a group that stays empty. A pair
  // of quotes alone is an empty argument, not nothing. The last row shows that shell characters
  // are plain text.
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

std::string S(const QString& s) { return s.toStdString(); }

// A program that records its arguments (NUL-separated) in a marker file, written aside and
// renamed so that a reader never sees half of it.
QString RecordingScript(const QString& path, const QString& marker) {
  // The shell's printf repeats its format for each argument, so every argument ends in a NUL and
  // blanks inside one do no harm. Without arguments it still prints one NUL, which reads back as a
  // single empty argument. The marker's path stands in single quotes and must not contain one.
  TempEnv::WriteFile(path, QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                               .arg(marker)
                               .toUtf8());
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

// The arguments the started program recorded; the program runs on its own, so wait for it.
std::vector<std::string> WaitForMarker(const QString& marker) {
  // Waits 1200 times 25 ms, about 30 seconds, at the most. After that the result is empty, so the
  // caller's comparison fails instead of the test hanging.
  for (int i = 0; i < 1200 && !QFile::exists(marker); ++i) QThread::msleep(25);
  std::vector<std::string> args;
  if (!QFile::exists(marker)) return args;
  const QByteArray data = TempEnv::ReadFile(marker);
  for (const QByteArray& a : data.split('\0')) args.push_back(a.toStdString());
  // "a", NUL, "b", NUL splits into a, b and an empty piece, which is dropped here. A split gives
  // at least one piece even for an empty file, so there is something to drop.
  args.pop_back();  // after the last NUL
  return args;
}

}  // namespace

class RunAsAdminTest : public TempEnvTest {};

TEST_F(RunAsAdminTest, AsRootTheProgramStartsDirectlyWithItsArgumentsAndNoShell) {
  const QString marker = env.Path("marker");
  const QString setup = RecordingScript(env.Path("tmp/Sorvane Setup"), marker);
  ElevationMethod root;
  // Set by hand, so the direct start is tested without the test itself running as root.
  root.AlreadyElevated = true;
  ASSERT_TRUE(RunAsAdmin(setup.toStdString(), R"(/update "C:\Program Files\x" $(touch pwned);)", root));
  EXPECT_EQ(WaitForMarker(marker),
            (std::vector<std::string>{"/update", R"(C:\Program Files\x)", "$(touch", "pwned);"}));
  // A shell reading the parameters would have run the touch inside $( ) and made this file.
  EXPECT_FALSE(QFile::exists(env.Work() + "/pwned"));
}

TEST_F(RunAsAdminTest, WithoutRootTheProgramGoesThroughTheElevator) {
  const QString marker = env.Path("marker");
  ElevationMethod user;
  // This elevator only records what it was asked to run and does not run it. The marker therefore
  // begins with the program's own path, followed by its arguments.
  user.Elevator = RecordingScript(env.Path("pkexec"), marker).toStdString();
  const QString setup = RecordingScript(env.Path("tmp/setup"), env.Path("unused"));
  ASSERT_TRUE(RunAsAdmin(setup.toStdString(), "/update", user));
  EXPECT_EQ(WaitForMarker(marker), (std::vector<std::string>{setup.toStdString(), "/update"}));
}

TEST_F(RunAsAdminTest, NothingStartsWithoutAWayToElevateOrAnExecutableFile) {
  const QString marker = env.Path("marker");
  const QString setup = RecordingScript(env.Path("tmp/setup"), marker);
  // A default ElevationMethod is neither elevated nor names an elevator, so there is no way left
  // to start the program.
  EXPECT_FALSE(RunAsAdmin(setup.toStdString(), "/update", ElevationMethod{}));

  ElevationMethod root;
  root.AlreadyElevated = true;
  EXPECT_FALSE(RunAsAdmin(env.Path("tmp/missing").toStdString(), "", root));
  TempEnv::WriteFile(env.Path("tmp/plain"), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
  EXPECT_FALSE(RunAsAdmin(env.Path("tmp/plain").toStdString(), "", root));  // not executable
  // A program started by mistake would run on its own, so it gets time to leave its marker; a
  // check made at once could miss it.
  QThread::msleep(200);
  EXPECT_FALSE(QFile::exists(marker));
}

// pkexec ends with 126 when the user declines and 127 when it may not or cannot ask; either way
// nothing started, and the caller must learn it. When it goes on, it replaces itself with the
// program.
TEST_F(RunAsAdminTest, ADeclinedOrFailedElevationIsReportedAndAStartedOneIsNot) {
  const QString marker = env.Path("marker");
  const QString setup = RecordingScript(env.Path("tmp/setup"), marker);
  // The body alone decides how the elevator behaves: it ignores the program it is handed unless it
  // uses "$@".
  const auto elevator = [&](const QString& name, const QByteArray& body) {
    const QString path = env.Path(name);
    TempEnv::WriteFile(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ElevationMethod method;
    method.Elevator = path.toStdString();
    // Far longer than the scripts take to answer. With a short wait a slow machine could reach the
    // end of it before the refusal, and the refusal would count as a start.
    method.OutcomeWait = std::chrono::seconds(20);
    return method;
  };
  EXPECT_FALSE(RunAsAdmin(setup.toStdString(), "/update", elevator("declines", "exit 126")));
  EXPECT_FALSE(RunAsAdmin(setup.toStdString(), "/update", elevator("fails", "exit 127")));
  // The answer comes after a while, as when the user reads the password prompt first.
  EXPECT_FALSE(RunAsAdmin(setup.toStdString(), "/update", elevator("slowno", "sleep 0.3; exit 126")));
  EXPECT_FALSE(QFile::exists(marker));
  // The exec puts the program in the place of the elevator's shell, so from then on the process
  // RunAsAdmin waits for is the program itself.
  ASSERT_TRUE(RunAsAdmin(setup.toStdString(), "/update", elevator("slowyes", "sleep 0.3; exec \"$@\"")));
  EXPECT_EQ(WaitForMarker(marker), (std::vector<std::string>{"/update"}));
  // An elevator still asking when the wait ends is taken as started.
  ElevationMethod asking = elevator("asking", "sleep 2; exit 126");
  // The wait ends after 100 ms and the script exits only after 2 seconds, so its 126 comes too
  // late to be reported.
  asking.OutcomeWait = std::chrono::milliseconds(100);
  EXPECT_TRUE(RunAsAdmin(setup.toStdString(), "", asking));
}

// pkexec clears the environment and keeps DISPLAY and XAUTHORITY only for a program that a polkit
// action allows the display. Any other program (a downloaded installer) gets them through env,
// or it could never open its window.
class DisplayThroughPkexecTest : public TempEnvTest {
 protected:
  void SetUp() override {
    env.SetEnv("SORVANE_SYSTEM_ROOT", env.Path("sys"));
    QDir().mkpath(actions());
    // The test's folder comes first so that its pkexec is found before an installed one; the
    // system folders stay because the scripts need commands such as mv.
    env.SetEnv("PATH", env.Path("bin") + ":/usr/bin:/bin");
    RecordingScript(env.Path("bin/pkexec"), marker());
    env.SetEnv("DISPLAY", ":7");
    env.SetEnv("XAUTHORITY", "/run/user/1000/xauth_abc");
  }
  QString actions() const { return env.Path("sys/usr/share/polkit-1/actions"); }
  QString marker() const { return env.Path("marker"); }
  // What pkexec was asked to run, as a non-root process of this environment asks it.
  std::vector<std::string> PkexecArgv(const QString& program, const QString& params = "/update") {
    // A test calls this several times, and a marker left by the call before would be read as the
    // answer to this one.
    QFile::remove(marker());
    ElevationMethod method = platform::DefaultElevationMethod();
    // Keeps the path through pkexec in use even when the tests run as root.
    method.AlreadyElevated = false;
    EXPECT_EQ(QString::fromStdString(method.Elevator), env.Path("bin/pkexec"));
    // A refused start gives this one word, while a pkexec that never recorded anything gives an
    // empty list, so a failed comparison tells the two apart.
    if (!RunAsAdmin(program.toStdString(), params.toStdString(), method)) return {"not started"};
    return WaitForMarker(marker());
  }
  // The annotations go into the XML as they are, so a caller must already have escaped characters
  // such as the ampersand in a path.
  static QByteArray Action(const QByteArray& annotations) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE policyconfig PUBLIC \"-//freedesktop//DTD PolicyKit Policy Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd\">\n"
           "<policyconfig>\n  <action id=\"com.example.setup\">\n    <description>Setup</description>\n"
           "    <defaults><allow_active>auth_admin</allow_active></defaults>\n" +
           annotations + "\n  </action>\n</policyconfig>\n";
  }
  static QByteArray Annotate(const QByteArray& key, const QByteArray& value) {
    return "    <annotate key=\"org.freedesktop.policykit.exec." + key + "\">" + value + "</annotate>\n";
  }
};

TEST_F(DisplayThroughPkexecTest, AProgramWithoutAnActionGetsExactlyTheDisplayVariablesThatAreSet) {
  const QString setup = RecordingScript(env.Path("tmp/SorvaneSetup"), env.Path("unused"));
  const std::string s = setup.toStdString();
  // The order matters to env: it takes the leading NAME=value words as variables and the first
  // word without an equals sign as the program. What follows belongs to the program.
  EXPECT_EQ(PkexecArgv(setup),
            (std::vector<std::string>{"/usr/bin/env", "DISPLAY=:7", "XAUTHORITY=/run/user/1000/xauth_abc", s,
                                      "/update"}));
  EXPECT_EQ(PkexecArgv(setup, R"("a b" c)"),
            (std::vector<std::string>{"/usr/bin/env", "DISPLAY=:7", "XAUTHORITY=/run/user/1000/xauth_abc", s,
                                      "a b", "c"}));
  env.UnsetEnv("XAUTHORITY");
  // A variable that is not set is left out, not handed on as an empty one.
  EXPECT_EQ(PkexecArgv(setup), (std::vector<std::string>{"/usr/bin/env", "DISPLAY=:7", s, "/update"}));
  // Without XAUTHORITY an X program reads ~/.Xauthority; under pkexec that would be root's.
  TempEnv::WriteFile(env.Home() + "/.Xauthority", "cookie");
  EXPECT_EQ(PkexecArgv(setup),
            (std::vector<std::string>{"/usr/bin/env", "DISPLAY=:7",
                                      "XAUTHORITY=" + S(env.Home()) + "/.Xauthority", s, "/update"}));
  env.UnsetEnv("DISPLAY");
  env.SetEnv("XAUTHORITY", "/x/auth");
  // The cookie file in the home folder still exists, but a set XAUTHORITY wins over it.
  EXPECT_EQ(PkexecArgv(setup),
            (std::vector<std::string>{"/usr/bin/env", "XAUTHORITY=/x/auth", s, "/update"}));
  env.UnsetEnv("XAUTHORITY");
  // The cookie file is still there, yet it is not handed on: it is looked for only when DISPLAY is
  // set. With no variables to pass, env is left out as well.
  EXPECT_EQ(PkexecArgv(setup), (std::vector<std::string>{s, "/update"}));  // nothing to hand on
}

TEST_F(DisplayThroughPkexecTest, AProgramThatAnActionAllowsTheDisplayIsStartedDirectly) {
  const QString setup = RecordingScript(env.Path("opt/A&B Sorvane/SorvaneSetup"), env.Path("unused"));
  // The same path as it must stand in XML, with the ampersand escaped. A reader that compared the
  // raw text would not find the program's action.
  const QByteArray path = "/opt/A&amp;B Sorvane/SorvaneSetup";
  const QByteArray fullPath = env.Root().toUtf8() + path;
  const std::vector<std::string> direct{setup.toStdString(), "/update"};
  const std::vector<std::string> throughEnv{
      "/usr/bin/env", "DISPLAY=:7", "XAUTHORITY=/run/user/1000/xauth_abc", setup.toStdString(), "/update"};
  // The direct start needs an action with exactly this path, a non-empty allow_gui (even "no"
  // counts) and, if argv1 is given, the same first argument. Anything less goes through env, which
  // hands the display on in any case.
  const struct {
    const char* what;
    const char* file;
    QByteArray text;
    bool direct;
  } cases[] = {
      {"the path with allow_gui", "setup.policy",
       Action(Annotate("path", fullPath) + Annotate("allow_gui", "true")), true},
      {"any non-empty allow_gui", "setup.policy",
       Action(Annotate("path", fullPath) + Annotate("allow_gui", "no")), true},
      {"an empty allow_gui", "setup.policy", Action(Annotate("path", fullPath) + Annotate("allow_gui", "")),
       false},
      {"no allow_gui", "setup.policy", Action(Annotate("path", fullPath)), false},
      {"another program", "setup.policy",
       Action(Annotate("path", fullPath + "2") + Annotate("allow_gui", "true")), false},
      {"the path with blanks around it", "setup.policy",
       Action(Annotate("path", " " + fullPath + "\n") + Annotate("allow_gui", "true")), false},
      {"the first argument it names", "setup.policy",
       Action(Annotate("path", fullPath) + Annotate("argv1", "/update") + Annotate("allow_gui", "true")),
       true},
      {"another first argument", "setup.policy",
       Action(Annotate("path", fullPath) + Annotate("argv1", "/uninstall") + Annotate("allow_gui", "true")),
       false},
      {"a second action naming it without the display", "setup.policy",
       Action(Annotate("path", fullPath) + Annotate("allow_gui", "true"))
           .replace("</policyconfig>",
                    "<action id=\"b\">" + Annotate("path", fullPath) + "</action></policyconfig>"),
       false},
      {"a file polkit does not read", "setup.policy.bak",
       Action(Annotate("path", fullPath) + Annotate("allow_gui", "true")), false},
      {"a damaged file", "setup.policy",
       Action(Annotate("path", fullPath) + Annotate("allow_gui", "true")).replace("</policyconfig>", ""),
       false},
  };
  for (const auto& c : cases) {
    // Each row must be alone in the folder: a setup.policy left from an earlier row would be read
    // beside setup.policy.bak and could decide the result.
    QDir(actions()).removeRecursively();
    TempEnv::WriteFile(actions() + "/" + c.file, c.text);
    EXPECT_EQ(PkexecArgv(setup), c.direct ? direct : throughEnv) << c.what;
  }
}

TEST_F(DisplayThroughPkexecTest, ThroughEnvTheProgramGetsTheDisplayAndPkexecUidAndNothingElseOfOurs) {
  // A pkexec that starts the program as the real one does: a cleared environment with PKEXEC_UID.
  TempEnv::WriteFile(env.Path("bin/pkexec"),
                     "#!/bin/sh\nexec /usr/bin/env -i PATH=/usr/bin:/bin PKEXEC_UID=4242 \"$@\"\n");
  // Set in the test's own environment, which the pkexec script clears; the empty SECRET= below
  // shows that RunAsAdmin did not hand it on either.
  env.SetEnv("SORVANE_SECRET", "not for root");
  const QString setup = env.Path("tmp/SorvaneSetup");
  TempEnv::WriteFile(
      setup, QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"DISPLAY=$DISPLAY\" \"XAUTHORITY=$XAUTHORITY\" "
                            "\"PKEXEC_UID=$PKEXEC_UID\" \"SECRET=$SORVANE_SECRET\" \"$@\" "
                            "> '%1.tmp' && mv '%1.tmp' '%1'\n")
                 .arg(marker())
                 .toUtf8());
  QFile::setPermissions(setup, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ElevationMethod method = platform::DefaultElevationMethod();
  method.AlreadyElevated = false;
  ASSERT_TRUE(RunAsAdmin(setup.toStdString(), "/update", method));
  // PKEXEC_UID is still there, so the env placed before the program adds to the environment pkexec
  // made and does not replace it.
  EXPECT_EQ(WaitForMarker(marker()),
            (std::vector<std::string>{"DISPLAY=:7", "XAUTHORITY=/run/user/1000/xauth_abc", "PKEXEC_UID=4242",
                                      "SECRET=", "/update"}));
}

TEST_F(DisplayThroughPkexecTest, APathThatEnvWouldMisreadStartsNothing) {
  // For env a word with an equals sign is a variable: it would set one named after the path up to
  // "tmp/a" and then run /update as the program.
  const QString setup = RecordingScript(env.Path("tmp/a=b/SorvaneSetup"), env.Path("unused"));
  EXPECT_EQ(PkexecArgv(setup), std::vector<std::string>{"not started"});
  // No marker means that the start was refused before pkexec was even asked.
  EXPECT_FALSE(QFile::exists(marker()));
}
