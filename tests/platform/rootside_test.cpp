// What root reads of a user's and what it hands on when it works for one (SorvaneSetup through
// pkexec, sudo or sudo -E): small files read without waiting or following a link, root's own
// environment made from nothing, and the program started for the user given the user's session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "platform/askinguser.h"
#include "platform/asuser.h"
#include "platform/boundedread.h"
#include "platform/linux/startdetached.h"
#include "platform/userfolders.h"
#include "support/tempenv.h"

using namespace platform;

namespace {

std::string S(const QString& s) { return s.toStdString(); }

constexpr unsigned kUser = 65534;

// The read, given ten seconds: a reader that waits on a FIFO would never come back.
std::optional<std::optional<std::string>> ReadWithin(const std::string& path, std::size_t limit) {
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = promise->get_future();
  std::thread([promise, path, limit] { promise->set_value(ReadBoundedFile(path, limit)); }).detach();
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

}  // namespace

// What a file holds; empty when it is not there (yet).
QByteArray Slurp(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The descriptors of the program that wrote its process id into pidFile and then became
// "sleep", as "number target", numbers in order; the program is ended afterwards.
QStringList DescriptorsOfStarted(const QString& pidFile) {
  QString pid;
  for (int i = 0; i < 1000; ++i, QThread::msleep(10)) {
    pid = QString::fromUtf8(Slurp(pidFile)).trimmed();
    if (!pid.isEmpty() && Slurp("/proc/" + pid + "/comm").startsWith("sleep")) break;
  }
  QStringList out;
  QStringList numbers =
      QDir("/proc/" + pid + "/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  std::sort(numbers.begin(), numbers.end(),
            [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  for (const QString& n : numbers) out << n + " " + QFileInfo("/proc/" + pid + "/fd/" + n).symLinkTarget();
  if (!pid.isEmpty()) kill(pid.toInt(), SIGKILL);
  return out;
}

class RootSide : public TempEnvTest {};

TEST_F(RootSide, OnlyASmallRegularFileNamedWithoutALinkIsRead) {
  const QString dir = env.Path("f");
  TempEnv::WriteFile(dir + "/small", "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
  TempEnv::WriteFile(dir + "/exact", QByteArray(100, 'x'));
  TempEnv::WriteFile(dir + "/over", QByteArray(101, 'x'));
  ASSERT_EQ(mkfifo(S(dir + "/fifo").c_str(), 0644), 0);
  {
    QFile sparse(dir + "/sparse");  // two gigabytes that take no room
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(qint64(2) << 30));
  }
  ASSERT_TRUE(QFile::link(dir + "/small", dir + "/link"));
  ASSERT_TRUE(QFile::link("/dev/zero", dir + "/zero"));
  const struct {
    const char* name;
    std::optional<std::string> read;
  } rows[] = {
      {"small", "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"},
      {"exact", std::string(100, 'x')},
      {"over", std::nullopt},
      {"fifo", std::nullopt},
      {"sparse", std::nullopt},
      {"link", std::nullopt},
      {"zero", std::nullopt},
      {"missing", std::nullopt},
      {"", std::nullopt},  // the folder itself
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = ReadWithin(S(dir + "/" + row.name), 100);
    ASSERT_TRUE(got) << "the read did not come back";
    EXPECT_EQ(*got, row.read);
  }
  // What a file holds counts, not what it says it holds.
  const auto status = ReadWithin("/proc/self/status", 100000);
  ASSERT_TRUE(status && *status);
  EXPECT_NE((*status)->find("Name:"), std::string::npos);
}

// user-dirs.dirs is the user's: a FIFO or a huge file there gives the usual desktop folder at
// once, in whatever process asks.
TEST_F(RootSide, AUserDirsFileThatIsNoSmallFileGivesTheUsualDesktop) {
  const std::string file = S(env.ConfigHome() + "/user-dirs.dirs");
  QDir().mkpath(env.ConfigHome());
  const std::function<void()> plants[] = {
      [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); },
      [&] {
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write("XDG_DESKTOP_DIR=\"/elsewhere\"\n") > 0);
        ASSERT_TRUE(f.resize(qint64(2) << 30));
      },
  };
  for (const auto& plant : plants) {
    unlink(file.c_str());
    plant();
    auto promise = std::make_shared<std::promise<std::string>>();
    auto answer = promise->get_future();
    std::thread([promise] { promise->set_value(DesktopFolder()); }).detach();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "held by the file";
    EXPECT_EQ(QString::fromStdString(answer.get()), env.Home() + "/Desktop");
  }
}

TEST_F(RootSide, RootsEnvironmentKeepsOnlyTheDisplayTheLanguageAndWhoAsked) {
  if (geteuid() != 0) GTEST_SKIP() << "only root works for another account";
  // As sudo -E hands it over: everything the user had.
  env.SetEnv("SUDO_UID", QString::number(kUser));
  env.SetEnv("SUDO_GID", QString::number(kUser));
  env.SetEnv("DISPLAY", ":7");
  env.SetEnv("WAYLAND_DISPLAY", "wayland-0");
  env.SetEnv("XAUTHORITY", env.Home() + "/.Xauthority");
  env.SetEnv("LANG", "ca_ES.UTF-8");
  env.SetEnv("LC_ALL", "../../home/x/locale");  // a path where a name belongs
  const std::vector<std::pair<std::string, std::string>> caller{
      {"SUDO_UID", "65534"},
      {"SUDO_GID", "65534"},
      {"SUDO_USER", "nobody"},
      {"HOME", S(env.Home())},
      {"XDG_CONFIG_DIRS", S(env.Home() + "/evil")},
      {"XDG_CONFIG_HOME", S(env.Home() + "/.config")},
      {"XDG_DATA_DIRS", S(env.Home() + "/icons")},
      {"SORVANE_SYSTEM_ROOT", S(env.Home() + "/root")},
      {"QT_QPA_PLATFORM", "vnc:port=5987"},
      {"QT_QPA_PLATFORMTHEME", "qt6ct"},
      {"QT_STYLE_OVERRIDE", "fusion"},
      {"XCOMPOSEFILE", S(env.Home() + "/fifo")},
      {"XENVIRONMENT", S(env.Home() + "/fifo")},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/evil"},
      {"LD_LIBRARY_PATH", S(env.Home())},
      {"TMPDIR", S(env.Home())},
      {"PATH", S(env.Home() + "/bin:/usr/bin")},
  };
  const auto user = AskingUser();
  ASSERT_TRUE(user);
  EXPECT_EQ(
      RootEnvironmentFor(*user, caller, "/tmp/SorvaneSetup-display-x/Xauthority"),
      (std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root", "USER=root",
                                "LOGNAME=root", "SHELL=/bin/sh", "DISPLAY=:7", "WAYLAND_DISPLAY=wayland-0",
                                "LANG=ca_ES.UTF-8", "XAUTHORITY=/tmp/SorvaneSetup-display-x/Xauthority",
                                "SUDO_UID=65534", "SUDO_GID=65534", "SUDO_USER=nobody"}));
  // A display on another host is not the user's screen, and no cookie copy means no XAUTHORITY.
  env.SetEnv("DISPLAY", "evil.example:0");
  EXPECT_EQ(RootEnvironmentFor(*AskingUser(), {{"PKEXEC_UID", "65534"}}, ""),
            (std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root", "USER=root",
                                      "LOGNAME=root", "SHELL=/bin/sh", "WAYLAND_DISPLAY=wayland-0",
                                      "LANG=ca_ES.UTF-8", "PKEXEC_UID=65534"}));
}

TEST_F(RootSide, AProgramStartedForTheUserGetsTheUsersSessionAndNothingOfOurs) {
  if (geteuid() != 0) GTEST_SKIP() << "only root starts programs as another account";
  ASSERT_EQ(chmod(S(env.Root()).c_str(), 0755), 0);
  ASSERT_EQ(chown(S(env.Home()).c_str(), kUser, kUser), 0);
  env.SetEnv("SUDO_UID", QString::number(kUser));
  env.SetEnv("HOME", env.Home());
  env.SetEnv("DISPLAY", ":7");
  env.SetEnv("XAUTHORITY", "/run/user/65534/gdm/Xauthority");
  env.SetEnv("LANG", "ca_ES.UTF-8");
  // What root's own environment held under pkexec or sudo, which is none of the program's business.
  env.SetEnv("PKEXEC_UID", QString::number(kUser));
  env.SetEnv("XDG_STATE_HOME", "/root/.local/state");
  env.SetEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/root/bus");
  const auto user = AskingUser();
  ASSERT_TRUE(user);

  // The user's login: a runtime folder with the session bus's socket in it.
  const std::string savedBase = detail::RuntimeBase;
  detail::RuntimeBase = S(env.Path("run-user"));
  const QString runtime = env.Path("run-user/65534");
  QDir().mkpath(runtime);
  ASSERT_EQ(chown(S(runtime).c_str(), kUser, kUser), 0);
  const int bus = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string busPath = S(runtime + "/bus");
  ASSERT_LT(busPath.size(), sizeof address.sun_path);
  std::copy(busPath.begin(), busPath.end(), address.sun_path);
  ASSERT_EQ(bind(bus, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(lchown(busPath.c_str(), kUser, kUser), 0);

  const std::vector<std::string> expected{"HOME=" + S(env.Home()),
                                          "PATH=/usr/local/bin:/usr/bin:/bin:/usr/games",
                                          "SHELL=/usr/sbin/nologin",
                                          "USER=nobody",
                                          "LOGNAME=nobody",
                                          "XDG_RUNTIME_DIR=" + S(runtime),
                                          "DBUS_SESSION_BUS_ADDRESS=unix:path=" + busPath,
                                          "DISPLAY=:7",
                                          "XAUTHORITY=/run/user/65534/gdm/Xauthority",
                                          "LANG=ca_ES.UTF-8"};
  EXPECT_EQ(detail::EnvironmentFor(*user), expected);
  // Without the socket there is no bus to name: the program must not get an address that
  // makes it start one of its own. A runtime folder that is not the user's is none.
  ASSERT_EQ(unlink(busPath.c_str()), 0);
  auto withoutBus = expected;
  withoutBus.erase(withoutBus.begin() + 6);
  EXPECT_EQ(detail::EnvironmentFor(*user), withoutBus);
  ASSERT_EQ(chown(S(runtime).c_str(), 0, 0), 0);
  withoutBus.erase(withoutBus.begin() + 5);
  EXPECT_EQ(detail::EnvironmentFor(*user), withoutBus);
  close(bus);
  detail::RuntimeBase = savedBase;

  // The program itself: /dev/null for its standard streams, no descriptor of ours, and the
  // environment above.
  const int leaked = open(S(env.Path("root-only")).c_str(), O_WRONLY | O_CREAT, 0600);  // no close-on-exec
  ASSERT_GE(leaked, 0);
  const QString script = env.Path("report.sh");
  TempEnv::WriteFile(script,
                     "#!/bin/sh\nenv | sort > \"$HOME/env\"\necho $$ > \"$HOME/pid\"\nexec sleep 60\n");
  QFile(script).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  ASSERT_TRUE(StartProgram(S(script), {}, &*user));
  close(leaked);
  const QStringList fds = DescriptorsOfStarted(env.Home() + "/pid");
  EXPECT_EQ(fds.mid(0, 3), (QStringList{"0 /dev/null", "1 /dev/null", "2 /dev/null"}))
      << fds.join(' ').toStdString();
  for (const QString& fd : fds) EXPECT_FALSE(fd.endsWith(env.Path("root-only"))) << fd.toStdString();
  QStringList names;
  for (const QString& line :
       QString::fromUtf8(TempEnv::ReadFile(env.Home() + "/env")).split('\n', Qt::SkipEmptyParts))
    names << line.section('=', 0, 0);
  // The shell adds PWD (and nothing of root's).
  names.removeAll("PWD");
  EXPECT_EQ(names,
            (QStringList{"DISPLAY", "HOME", "LANG", "LOGNAME", "PATH", "SHELL", "USER", "XAUTHORITY"}));
}
