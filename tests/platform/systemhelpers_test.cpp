// The installer's system helpers: special folders, desktop-entry shortcuts, file copies and the
// account that asked for an elevated run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "platform/askinguser.h"
#include "platform/filecopy.h"
#include "platform/shortcut.h"
#include "platform/specialfolders.h"
#include "support/tempenv.h"

using namespace platform;

namespace {
std::string S(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Read(const QString& p) { return QString::fromUtf8(TempEnv::ReadFile(p)); }
}  // namespace

class SystemHelpers : public TempEnvTest {};

TEST_F(SystemHelpers, SpecialFoldersFollowTheXdgVariablesAndTheSystemRoot) {
  // Without the prefix the system folders are the real ones. Nothing is written to them here; just
  // their names are compared.
  env.UnsetEnv("SORVANE_SYSTEM_ROOT");
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::ProgramFiles), "/opt");
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::Programs), "/usr/share/applications");
  // There is no desktop shared by all users, so callers get an empty string and have to expect it.
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::AllUsersDesktop), "");
  EXPECT_EQ(Q(GetSpecialFolder(SpecialFolder::StartupPrograms)), env.ConfigHome() + "/autostart");
  EXPECT_EQ(Q(GetSpecialFolder(SpecialFolder::UserDesktop)), env.Home() + "/Desktop");

  env.SetEnv("XDG_CONFIG_HOME", env.Path("conf"));
  // The desktop's name is read from the configuration folder, so moving XDG_CONFIG_HOME moves this
  // lookup along with autostart. $HOME in the value is replaced by the home folder.
  TempEnv::WriteFile(env.Path("conf/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
  EXPECT_EQ(Q(GetSpecialFolder(SpecialFolder::StartupPrograms)), env.Path("conf/autostart"));
  EXPECT_EQ(Q(GetSpecialFolder(SpecialFolder::UserDesktop)), env.Home() + "/Escritorio");

  // The slash at the end must not be doubled: root/ and /opt give root/opt.
  env.SetEnv("SORVANE_SYSTEM_ROOT", env.Path("root/"));
  EXPECT_EQ(Q(GetSpecialFolder(SpecialFolder::ProgramFiles)), env.Path("root/opt"));
  EXPECT_EQ(Q(GetSpecialFolder(SpecialFolder::Programs)), env.Path("root/usr/share/applications"));
  env.SetEnv("SORVANE_SYSTEM_ROOT", "relative");  // only an absolute prefix counts
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::ProgramFiles), "/opt");
}

// Two layers of escaping add up. Inside quotes a double quote, backtick, dollar sign or backslash
// gets a backslash, and then the file's string rule doubles each backslash. So a quote ends up
// behind two backslashes, and one backslash becomes four. A newline goes through the second layer
// alone and becomes a backslash and n. A percent sign is doubled, because a single one starts a
// field code.
TEST_F(SystemHelpers, ExecQuotesEveryArgumentByTheDesktopEntryRules) {
  const struct {
    std::vector<std::string> argv;
    // The value as it stands in the file; the C++ literal escapes it once more, so two backslashes
    // here are one in the file.
    std::string exec;
  } cases[] = {
      {{"/opt/Sorvane/Sorvane"}, "/opt/Sorvane/Sorvane"},
      {{"/opt/Sorvane/Sorvane", "/minimized"}, "/opt/Sorvane/Sorvane /minimized"},
      {{"/opt/My Apps/Sorvane"}, "\"/opt/My Apps/Sorvane\""},
      {{"/a/b", "say \"hi\""}, "/a/b \"say \\\\\"hi\\\\\"\""},
      {{"/a/b", "$HOME`x`"}, "/a/b \"\\\\$HOME\\\\`x\\\\`\""},
      {{"/a/b", "back\\slash"}, "/a/b \"back\\\\\\\\slash\""},
      {{"/a/100%"}, "/a/100%%"},
      {{"/a/b", ""}, "/a/b \"\""},
      {{"/a/b", "two\nlines"}, "/a/b \"two\\nlines\""},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopExecValue(c.argv), c.exec) << c.exec;
}

TEST_F(SystemHelpers, AShortcutIsAValidDesktopEntryExecutableOnlyOnTheDesktop) {
  const QString desktop = env.Home() + "/Desktop";
  QDir().mkpath(desktop);
  QDir().mkpath(env.Path("menu"));
  const QString onDesktop = desktop + "/Sorvane.desktop";
  const QString inMenu = env.Path("menu/Uninstall Sorvane.desktop");
  // The entry's name comes from the file name without .desktop, and the third argument is the
  // description. Here both are Sorvane, and no Comment line is written.
  ASSERT_TRUE(CreateShortcut("/opt/My Apps/Sorvane", S(onDesktop), "Sorvane", ""));
  // The arguments go into Exec as they are, so the caller quotes them, while the program's path is
  // quoted by CreateShortcut. In the comment the backslash is doubled but the percent sign stays
  // single, since field codes belong to Exec.
  ASSERT_TRUE(CreateShortcut("/usr/bin/pkexec", S(inMenu), "Desinstalar \"Sorvane\"\\ 100%",
                             "\"/opt/My Apps/SorvaneSetup\" /uninstall", "/opt/My Apps/sorvane.png"));
  // TryExec holds a plain path and not a command line, so the space in it needs no quotes. An
  // empty icon leaves out the Icon line.
  EXPECT_EQ(Read(onDesktop),
            "[Desktop Entry]\nType=Application\nName=Sorvane\nExec=\"/opt/My Apps/Sorvane\"\n"
            "TryExec=/opt/My Apps/Sorvane\nTerminal=false\n");
  EXPECT_EQ(Read(inMenu),
            "[Desktop Entry]\nType=Application\nName=Uninstall Sorvane\n"
            "Comment=Desinstalar \"Sorvane\"\\\\ 100%\n"
            "Exec=/usr/bin/pkexec \"/opt/My Apps/SorvaneSetup\" /uninstall\nTryExec=/usr/bin/pkexec\n"
            "Icon=/opt/My Apps/sorvane.png\nTerminal=false\n");
  // Desktops commonly refuse to launch an entry lying on the desktop unless it is executable;
  // entries in the menu do not need it.
  EXPECT_EQ(QFileInfo(onDesktop).permissions() & QFile::ExeOther, QFile::ExeOther);
  EXPECT_EQ(QFileInfo(inMenu).permissions() & (QFile::ExeOwner | QFile::ExeOther), 0);
  for (const QString& entry : {onDesktop, inMenu}) {
    QProcess validate;
    validate.start("desktop-file-validate", {entry});
    // This also fails when desktop-file-validate is not installed, so the test needs that program.
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    // The validator can print warnings and still exit with 0, so its output must be empty too. The
    // message above reads the output just when its check fails, so there is still something to
    // read here.
    EXPECT_EQ(validate.readAllStandardOutput(), "");
  }
  // Replaced in place; a missing folder writes nothing.
  ASSERT_TRUE(CreateShortcut("/x/Other", S(onDesktop), "Other", ""));
  EXPECT_TRUE(Read(onDesktop).contains("Exec=/x/Other\n"));
  EXPECT_FALSE(CreateShortcut("/x/y", S(env.Path("nowhere/Sorvane.desktop")), "", ""));
  // Hidden files are listed so that a temporary file left by the replacement would show.
  EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden), QStringList{"Sorvane.desktop"});
}

// Masks are separated by semicolons, and spaces around them do not count. An empty mask, or one of
// separators alone, takes every name. As on Windows, *.* also matches README and data.* matches
// data, though neither has a dot. A question mark stands for one character, so data? takes data1
// but not data12.
TEST_F(SystemHelpers, MasksMatchLikeWindowsWithoutRegardToCase) {
  const struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"game.EXE", "*.exe;*.dll", true},
      {"lib.dll", "*.exe; *.dll", true},
      {"readme.txt", "*.exe;*.dll", false},
      {"README", "*.*", true},
      {"Sorvane.en.po", "*.*", true},
      {".hidden", "*", true},
      {"anything", "", true},
      {"a.b", ";;", true},
      {"data", "data.*", true},
      {"data1", "data?", true},
      {"data12", "data?", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

TEST_F(SystemHelpers, CopyFilesTakesMatchingFilesOnlyFromTheFolderItself) {
  const QString src = env.Path("src"), dst = env.Path("dst");
  TempEnv::WriteFile(src + "/a.exe", "a");
  TempEnv::WriteFile(src + "/b.DLL", "b");
  TempEnv::WriteFile(src + "/c.txt", "c");
  TempEnv::WriteFile(src + "/.d.exe", "d");
  TempEnv::WriteFile(src + "/sub/e.exe", "e");
  TempEnv::WriteFile(dst + "/a.exe", "old");
  QFile(src + "/a.exe").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The first entry leaves the access time alone, the second sets the modification time to second
  // 1000000000, so far back that a copy made now cannot have it by chance.
  const timespec old[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, S(src + "/a.exe").c_str(), old, 0), 0);

  CopyFiles(S(src), "*.exe;*.dll", S(dst), /*PreserveTime=*/true, /*ExceptionOnError=*/true);
  QStringList got = QDir(dst).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  got.sort();
  // The folder sub and its e.exe stay behind, the hidden .d.exe is taken, and b.DLL matches the
  // mask in small letters.
  EXPECT_EQ(got, QStringList({".d.exe", "a.exe", "b.DLL"}));
  // The copy replaces the older file of the same name, which held "old".
  EXPECT_EQ(TempEnv::ReadFile(dst + "/a.exe"), "a");
  EXPECT_EQ(QFileInfo(dst + "/a.exe").lastModified().toSecsSinceEpoch(), 1000000000);
  EXPECT_TRUE(QFileInfo(dst + "/a.exe").permissions() & QFile::ExeOwner);

  CopyFile(S(src + "/a.exe"), S(dst + "/now.exe"), /*PreserveTime=*/false);
  EXPECT_GT(QFileInfo(dst + "/now.exe").lastModified().toSecsSinceEpoch(), 1000000000);

  // A source folder that does not exist counts as nothing to copy, not as an error, even when
  // errors are to be raised.
  EXPECT_NO_THROW(CopyFiles(S(env.Path("missing")), "", S(dst), true, true));
}

TEST_F(SystemHelpers, ACopyThatFailsLeavesNothingAndRaisesOnlyWhenAsked) {
  const QString src = env.Path("src"), dst = env.Path("dst");
  TempEnv::WriteFile(src + "/a.txt", "a");
  TempEnv::WriteFile(src + "/c.txt", "c");
  ASSERT_TRUE(QFile::link(src + "/gone", src + "/b.txt"));  // a file that cannot be opened
  QDir().mkpath(dst);

  try {
    CopyFiles(S(src), "*.txt", S(dst), true, true);
    FAIL() << "no error";
  } catch (const FileCopyError& e) {
    EXPECT_EQ(e.What(), FileCopyError::Kind::Open);
    // The message names the source when opening fails; when creating fails, as further down, it
    // names the target.
    EXPECT_EQ(std::string(e.what()), "Unable to open file \"" + S(src) + "/b.txt\"");
  }
  // Files are taken in the order of their names: a.txt was copied before b.txt failed and is kept,
  // and c.txt was never reached.
  EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});

  CopyFiles(S(src), "*.txt", S(dst), true, /*ExceptionOnError=*/false);
  // Without exceptions the file that fails is passed over and the copying goes on to c.txt.
  EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden), QStringList({"a.txt", "c.txt"}));

  try {
    CopyFile(S(src + "/a.txt"), S(env.Path("nofolder/a.txt")), true);
    FAIL() << "no error";
  } catch (const FileCopyError& e) {
    EXPECT_EQ(e.What(), FileCopyError::Kind::Create);
    EXPECT_EQ(std::string(e.what()), "Unable to create file \"" + S(env.Path("nofolder/a.txt")) + "\"");
  }
  // A folder in the way is not replaced, and no temporary file stays beside it.
  QDir().mkpath(dst + "/x.txt/inner");
  // The folder inner keeps x.txt from being empty, so it could not be cleared away with a plain
  // rmdir either.
  EXPECT_THROW(CopyFile(S(src + "/a.txt"), S(dst + "/x.txt"), true), FileCopyError);
  EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden), QStringList({"a.txt", "c.txt"}));
}

TEST_F(SystemHelpers, TheAskingUserComesFromPkexecOrSudoAndProgramsStartAsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs on behalf of another account";
  // Both variables are removed first, because the tests themselves may have been started through
  // sudo.
  env.UnsetEnv("PKEXEC_UID");
  env.UnsetEnv("SUDO_UID");
  EXPECT_FALSE(AskingUser());
  // Root asking for itself is no other user to work for, so id 0 gives no account.
  env.SetEnv("SUDO_UID", "0");
  EXPECT_FALSE(AskingUser());
  // The whole value must be a number. Reading just its leading digits would pick account 12, which
  // nobody named.
  env.SetEnv("SUDO_UID", "12x");
  EXPECT_FALSE(AskingUser());

  // A HOME that is not the account's own (pkexec keeps root's) gives the account's home.
  env.SetEnv("SUDO_UID", "65534");
  auto user = AskingUser();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->Uid, 65534u);
  EXPECT_EQ(user->Name, "nobody");
  // The name and home come from the system's account list, so this expects nobody to have the id
  // 65534 and the home /nonexistent there.
  EXPECT_EQ(user->Home, "/nonexistent");
  env.SetEnv("PKEXEC_UID", "65534");
  env.SetEnv("SUDO_UID", "1");  // pkexec wins
  EXPECT_EQ(AskingUser()->Uid, 65534u);

  // A HOME of the account's own is kept (sudo may keep the caller's HOME).
  ASSERT_EQ(chown(S(env.Home()).c_str(), 65534, 65534), 0);
  // HOME has not changed since the first call. Its owner has, and that decides whether it is taken
  // as the account's home.
  user = AskingUser();
  EXPECT_EQ(Q(user->Home), env.Home());
  UseFoldersOf(*user);  // XDG_CONFIG_HOME is root's here, so it is dropped
  EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));

  // A program started for the account runs as it, in its home.
  const QString script = env.Path("whoami.sh");
  TempEnv::WriteFile(script, "#!/bin/sh\nid -u > \"$HOME/uid\"; pwd >> \"$HOME/uid\"\n");
  // The script stays root's while it runs as 65534, so others need the right to execute it and
  // also to read it, as the shell opens the file itself.
  QFile(script).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  // The account must be able to pass through the temporary root to reach both the script and its
  // home.
  ASSERT_EQ(chmod(S(env.Root()).c_str(), 0755), 0);
  ASSERT_TRUE(StartProgram(S(script), {}, &*user));
  // The file is written in two steps; wait for both lines, however slowly the machine runs.
  const QString expected = "65534\n" + env.Home() + "\n";
  const auto written = [&] {
    // The file exists as soon as the shell opens it for id, so the whole content is compared, not
    // just its presence.
    return QFileInfo::exists(env.Home() + "/uid") && Read(env.Home() + "/uid") == expected;
  };
  // Waits at most 3000 times 10 ms, about 30 seconds. If that runs out, the check below shows what
  // the file held.
  for (int i = 0; i < 3000 && !written(); ++i) usleep(10000);
  EXPECT_EQ(Read(env.Home() + "/uid"), expected);
  EXPECT_FALSE(StartProgram(S(env.Path("no-such-program")), {}));
}
