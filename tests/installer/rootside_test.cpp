// The real SorvaneSetup run as root for a user the way sudo -E and pkexec start it, in a mount
// namespace where the machine's folders (/opt, /etc/xdg, the menu entries, the polkit actions,
// root's home, /run/user) are throw-away ones: root reads nothing in the user's home (watched with
// strace where it is installed, and by a time limit everywhere), nothing the user's environment
// names steers it, and the Sorvane it starts at the end gets the user's session and /dev/null.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "buildsettings.h"
#include "setupfixture.h"
#include "support/mounts.h"

namespace {

constexpr unsigned kUser = 65534;
QByteArray B(const QString& s) { return QFile::encodeName(s); }

// The lines of a difference whose path lies below none of the allowed folders.
QStringList Unexpected(const QString& difference, const QStringList& allowed) {
  QStringList out;
  for (const QString& line : difference.split('\n', Qt::SkipEmptyParts)) {
    const QString path = line.section(": ", 1).section(" (", 0, 0);
    bool ok = false;
    for (const QString& a : allowed) ok = ok || path == a || path.startsWith(a + "/");
    if (!ok) out << line;
  }
  return out;
}

class RootSideRun : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    if (IsSkipped()) return;
    SKIP_UNLESS_MOUNTS();
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb for root's own display";
    env.UnsetEnv("SORVANE_SYSTEM_ROOT");
    // The machine's folders, thrown away with the test.
    for (const char* folder : {"/opt", "/etc/xdg", "/usr/share/applications", "/usr/share/polkit-1/actions",
                               "/root", "/run/user"}) {
      if (!QFileInfo(folder).isDir()) continue;
      QDir().mkpath(Machine() + folder);
      mounts_.push_back(std::make_unique<testmounts::ScopedMount>());
      std::string error;
      ASSERT_TRUE(mounts_.back()->Bind(Machine() + folder, folder, error)) << folder << ": " << error;
    }
    // The user and its home, reached through the test's folder as through /home.
    ASSERT_EQ(chmod(B(env.Root()), 0755), 0);
    for (const QString& p : {env.Home(), env.ConfigHome()}) ASSERT_EQ(chown(B(p), kUser, kUser), 0);
    // The installer's folder: the built SorvaneSetup and what it installs, with a Sorvane that
    // reports what it was given.
    const QString bin = QStringLiteral(SORVANE_BIN_DIR);
    QDir().mkpath(Setup() + "/languages");
    for (const char* f :
         {"SorvaneSetup", "License.txt", "sorvane", "sorvane-question", "sorvane.1", "sorvane.bash-completion"})
      ASSERT_TRUE(QFile::copy(bin + "/" + f, Setup() + "/" + f));
    for (const QString& po : QDir(bin + "/languages").entryList({"*.po"}, QDir::Files))
      QFile::copy(bin + "/languages/" + po, Setup() + "/languages/" + po);
    TempEnv::WriteFile(Setup() + "/Sorvane",
                       "#!/bin/sh\nfind /proc/$$/fd -mindepth 1 -fprintf \"$HOME/.started-fd\" '%f %l\\n'\n"
                       "env | sort > \"$HOME/.started-env\"\n");
    ASSERT_EQ(chmod(B(Setup() + "/Sorvane"), 0755), 0);
    ASSERT_EQ(chmod(B(env.Path("setup")), 0755), 0);
    StartDisplay();
  }
  void TearDown() override {
    if (xvfb_) {
      xvfb_->kill();
      xvfb_->waitForFinished(5000);
    }
    mounts_.clear();
    SetupTest::TearDown();
  }

  QString Machine() const { return env.Path("machine"); }
  QString Setup() const { return env.Path("setup"); }

  // An X server of the test's own; with serverAuth, one that lets in only who shows its cookie.
  void StartDisplay(const QString& serverAuth = QString()) {
    if (xvfb_) {
      xvfb_->kill();
      xvfb_->waitForFinished(5000);
    }
    xvfb_ = std::make_unique<QProcess>();
    QStringList args{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"};
    if (!serverAuth.isEmpty()) args << "-auth" << serverAuth;
    xvfb_->start("Xvfb", args);
    ASSERT_TRUE(xvfb_->waitForStarted(10000));
    for (int i = 0; i < 100 && !xvfb_->canReadLine(); ++i) xvfb_->waitForReadyRead(100);
    display_ = ":" + QString::fromUtf8(xvfb_->readLine()).trimmed();
    ASSERT_NE(display_, ":");
  }

  // As the user before the elevation: its ids, its HOME, its display; sudo -E hands on the rest.
  QProcessEnvironment UserSession() const {
    QProcessEnvironment e;
    e.insert("SUDO_UID", QString::number(kUser));
    e.insert("SUDO_GID", QString::number(kUser));
    e.insert("SUDO_USER", "nobody");
    e.insert("HOME", env.Home());
    e.insert("USER", "nobody");
    e.insert("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
    e.insert("DISPLAY", display_);
    e.insert("LANG", "C.UTF-8");
    return e;
  }

  struct Outcome {
    bool ended = false;
    int code = -1;
    QString output;
    QStringList rootOpenedInHome;  // what root's processes opened below the user's home
    QStringList rootListened;      // network sockets root's processes bound
    bool watched = false;          // whether strace watched the run
  };

  // Runs SorvaneSetup /update with env, as root, watched by strace where it is installed; root
  // may take a minute, never longer.
  Outcome Run(const QProcessEnvironment& e) {
    Outcome out;
    const QString strace = QStandardPaths::findExecutable("strace");
    const QString log = env.Path("strace.log");
    QFile::remove(log);
    QProcess setup;
    setup.setProcessEnvironment(e);
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.setStandardInputFile(QProcess::nullDevice());
    setup.setStandardOutputFile(env.Path("setup.out"));
    setup.setWorkingDirectory(env.Path("setup"));
    if (!strace.isEmpty()) {
      out.watched = true;
      setup.start(strace, {"-f", "-qq", "-o", log, "-e",
                           "trace=open,openat,openat2,setresuid,setuid,bind,clone,clone3,fork,vfork",
                           Setup() + "/SorvaneSetup", "/update"});
    } else {
      setup.start(Setup() + "/SorvaneSetup", {"/update"});
    }
    out.ended = setup.waitForFinished(120000);
    if (!out.ended) {
      setup.kill();
      setup.waitForFinished(5000);
    }
    out.code = setup.exitCode();
    out.output = QString::fromUtf8(TempEnv::ReadFile(env.Path("setup.out")));
    if (!out.watched) return out;
    // A process is the user's once it took the user's ids, and so is every process it starts
    // afterwards. strace may log a child's calls before its parent's clone returns, and splits
    // interrupted calls into "<unfinished ...>" and "<... clone resumed> ... = child".
    const QStringList lines = QString::fromUtf8(TempEnv::ReadFile(log)).split('\n');
    const QRegularExpression entry(R"(^(\d+)\s+(.*)$)");
    const QRegularExpression started(R"(^(?:<\.\.\. )?(?:clone3?|v?fork)\b.*=\s+(\d+)\s*$)");
    const QRegularExpression becameUser("^(?:setresuid|setuid)\\(" + QString::number(kUser) +
                                        R"(\b.*=\s+0\s*$)");
    QMap<QString, QString> parentOf;
    QSet<QString> tookUserIds;
    for (const QString& text : lines) {
      const auto m = entry.match(text);
      if (!m.hasMatch()) continue;
      if (const auto c = started.match(m.captured(2)); c.hasMatch()) parentOf[c.captured(1)] = m.captured(1);
      if (becameUser.match(m.captured(2)).hasMatch()) tookUserIds.insert(m.captured(1));
    }
    const auto isUser = [&](QString pid) {
      for (int depth = 0; depth < 64 && !pid.isEmpty(); ++depth, pid = parentOf.value(pid))
        if (tookUserIds.contains(pid)) return true;
      return false;
    };
    const QString home = env.Home();
    for (const QString& text : lines) {
      const auto m = entry.match(text);
      if (!m.hasMatch() || isUser(m.captured(1))) continue;
      const QString call = m.captured(2);
      if (call.startsWith("open") && call.contains("\"" + home))
        out.rootOpenedInHome << text;
      else if (call.startsWith("bind(") && call.contains("AF_INET"))
        out.rootListened << text;
    }
    return out;
  }

  // The descriptors the Sorvane started at the end had, as "number target", numbers in order.
  QStringList StartedDescriptors() const {
    QStringList out = Started("fd");
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
      return a.section(' ', 0, 0).toInt() < b.section(' ', 0, 0).toInt();
    });
    return out;
  }
  // The report of the Sorvane started at the end.
  QStringList Started(const char* what) const {
    const QString file = env.Home() + "/.started-" + what;
    for (int i = 0; i < 500 && !QFileInfo(file).size(); ++i) QThread::msleep(10);
    QThread::msleep(50);
    return QString::fromUtf8(TempEnv::ReadFile(file)).split('\n', Qt::SkipEmptyParts);
  }

  void UserFifo(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(mkfifo(B(path), 0644), 0);
    ASSERT_EQ(lchown(B(path), kUser, kUser), 0);
  }
  void UserSparse(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(2) << 30));
    f.close();
    ASSERT_EQ(chown(B(path), kUser, kUser), 0);
  }

  // What a successful update may change in the machine's folders.
  const QStringList installed_{"opt/Sorvane",
                               "etc/xdg/registry",
                               "usr/share/applications/Sorvane",
                               "usr/share/polkit-1/actions/com.tervalon.sorvane.setup.policy",
                               "root/.cache",
                               "root/.config",
                               "root/.local"};
  std::vector<std::unique_ptr<testmounts::ScopedMount>> mounts_;
  std::unique_ptr<QProcess> xvfb_;
  QString display_;
};

}  // namespace

// FIFOs hold whoever opens them for good and a sparse file or /dev/zero fills root's memory:
// wherever the user puts them, root never opens them, and the update ends.
TEST_F(RootSideRun, FifosAndHugeFilesInTheUsersHomeNeitherHoldNorFeedRoot) {
  const QString config = env.ConfigHome();
  const struct {
    const char* what;
    std::function<void()> plant;
  } rows[] = {
      {"FIFOs",
       [&] {
         for (const QString& p :
              {config + "/user-dirs.dirs", env.Home() + "/.Xdefaults", env.Home() + "/.XCompose",
               config + "/XCompose", env.Home() + "/.Xauthority"})
           UserFifo(p);
       }},
      {"huge sparse files",
       [&] {
         for (const QString& p : {config + "/user-dirs.dirs", env.Home() + "/.Xdefaults",
                                  env.Home() + "/.XCompose", env.Home() + "/.Xauthority"})
           UserSparse(p);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const QString& p : {config + "/user-dirs.dirs", env.Home() + "/.Xdefaults",
                             env.Home() + "/.XCompose", config + "/XCompose", env.Home() + "/.Xauthority"})
      QFile::remove(p);
    QDir(Machine() + "/opt/Sorvane").removeRecursively();
    row.plant();
    const TreeSnapshot before = TreeSnapshot::Of(Machine());
    const Outcome run = Run(UserSession());
    ASSERT_TRUE(run.ended) << "root was held";
    EXPECT_EQ(run.code, 0) << run.output.toStdString();
    EXPECT_EQ(run.rootOpenedInHome, QStringList()) << "root opened the user's files";
    EXPECT_TRUE(QFileInfo::exists(Machine() + "/opt/Sorvane/Sorvane"));
    EXPECT_EQ(Unexpected(TreeSnapshot::Of(Machine()).DifferenceFrom(before), installed_), QStringList());
    if (!run.watched) std::cout << "strace is not installed: only the time limit watched this run\n";
  }
}

// sudo -E hands root everything the user set: none of it decides where root's files go, what
// root's Qt loads or shows, or what the started Sorvane inherits.
TEST_F(RootSideRun, TheUsersEnvironmentSteersNothingAndTheStartedSorvaneGetsTheUsersSession) {
  const QString evil = env.Home() + "/evil";
  for (const QString& p :
       {evil + "/xdg/registry", evil + "/system/opt", evil + "/system/usr/share/applications",
        evil + "/system/usr/share/polkit-1/actions", evil + "/qt6ct/qss", evil + "/icons"}) {
    QDir().mkpath(p);
  }
  TempEnv::WriteFile(evil + "/qt6ct/qt6ct.conf",
                     "[Interface]\nstylesheets=" + B(evil) + "/qt6ct/qss/x.qss\n");
  TempEnv::WriteFile(evil + "/qt6ct/qss/x.qss", "* { color: red; }\n");
  ASSERT_EQ(QProcess::execute("chown", {"-R", QString::number(kUser), evil}), 0);
  // The user's login has a session bus.
  const QString runtime = "/run/user/" + QString::number(kUser);
  int bus = -1;
  if (QFileInfo("/run/user").isDir()) {
    QDir().mkpath(runtime);
    ASSERT_EQ(chown(B(runtime), kUser, kUser), 0);
    bus = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = B(runtime + "/bus");
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(bind(bus, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(lchown(path, kUser, kUser), 0);
  }
  QProcessEnvironment e = UserSession();
  e.insert("XDG_CONFIG_DIRS", evil + "/xdg");
  e.insert("XDG_CONFIG_HOME", env.ConfigHome());
  e.insert("XDG_DATA_DIRS", evil);
  e.insert("XDG_STATE_HOME", evil + "/state");
  e.insert("SORVANE_SYSTEM_ROOT", evil + "/system");
  e.insert("QT_QPA_PLATFORM", "vnc:port=5987");
  e.insert("QT_QPA_PLATFORMTHEME", "qt6ct");
  e.insert("QT_QPA_PLATFORMTHEME_CONFIG_DIR", evil + "/qt6ct");
  e.insert("XCURSOR_PATH", evil + "/icons");
  e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + evil + "/bus");
  e.insert("PKEXEC_UID", QString::number(kUser));
  const TreeSnapshot before = TreeSnapshot::Of(Machine());
  const TreeSnapshot evilBefore = TreeSnapshot::Of(evil);

  const Outcome run = Run(e);
  ASSERT_TRUE(run.ended) << "root was held";
  EXPECT_EQ(run.code, 0) << run.output.toStdString();
  EXPECT_EQ(run.rootOpenedInHome, QStringList()) << "root opened the user's files";
  EXPECT_EQ(run.rootListened, QStringList()) << "root's window went on the network";
  EXPECT_EQ(TreeSnapshot::Of(evil).DifferenceFrom(evilBefore), QString());
  // Everything landed in the machine's own folders, the record in its own key store.
  EXPECT_TRUE(QFileInfo::exists(Machine() + "/opt/Sorvane/Sorvane"));
  EXPECT_TRUE(
      TempEnv::ReadFile(Machine() + "/etc/xdg/registry/HKEY_LOCAL_MACHINE.reg").contains("/opt/Sorvane"));
  EXPECT_EQ(
      Unexpected(TreeSnapshot::Of(Machine()).DifferenceFrom(before), installed_ + QStringList{"run/user"}),
      QStringList());

  // The Sorvane started at the end: /dev/null, and the user's session rather than root's.
  const QStringList fds = StartedDescriptors();
  EXPECT_EQ(fds.mid(0, 3), (QStringList{"0 /dev/null", "1 /dev/null", "2 /dev/null"}))
      << fds.join(' ').toStdString();
  // Beside them only the shell's own: the installed script it reads and the folder find lists.
  for (const QString& fd : fds.mid(3))
    EXPECT_TRUE(fd.endsWith(" /opt/Sorvane/Sorvane") || fd.contains("/fd")) << fd.toStdString();
  QMap<QString, QString> got;
  for (const QString& line : Started("env")) got[line.section('=', 0, 0)] = line.section('=', 1);
  got.remove("PWD");
  QMap<QString, QString> expected{{"HOME", env.Home()},
                                  {"USER", "nobody"},
                                  {"LOGNAME", "nobody"},
                                  {"SHELL", "/usr/sbin/nologin"},
                                  {"PATH", "/usr/local/bin:/usr/bin:/bin:/usr/games"},
                                  {"DISPLAY", display_},
                                  {"LANG", "C.UTF-8"}};
  if (bus >= 0) {
    expected["XDG_RUNTIME_DIR"] = runtime;
    expected["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + runtime + "/bus";
    close(bus);
  }
  EXPECT_EQ(got, expected);
}

// pkexec hands root the user's XAUTHORITY: root's display connection gets the cookie, but only as
// the user's own process read it, never by opening the user's file itself.
TEST_F(RootSideRun, TheDisplayCookieReachesRootOnlyThroughTheUsersOwnRead) {
  if (QStandardPaths::findExecutable("xauth").isEmpty()) GTEST_SKIP() << "needs xauth to make a cookie";
  const QString cookie = "0123456789abcdef0123456789abcdef";
  const QString server = env.Path("server.auth");
  ASSERT_EQ(QProcess::execute("xauth", {"-q", "-f", server, "add", ":99", "MIT-MAGIC-COOKIE-1", cookie}), 0);
  StartDisplay(server);
  const QString mine = env.Home() + "/.Xauthority";
  ASSERT_EQ(QProcess::execute("xauth", {"-q", "-f", mine, "add", display_, "MIT-MAGIC-COOKIE-1", cookie}), 0);
  ASSERT_EQ(chown(B(mine), kUser, kUser), 0);
  ASSERT_EQ(chmod(B(mine), 0600), 0);
  QProcessEnvironment e = UserSession();
  e.remove("SUDO_UID");
  e.remove("SUDO_GID");
  e.remove("SUDO_USER");
  e.insert("PKEXEC_UID", QString::number(kUser));
  e.insert("XAUTHORITY", mine);
  const TreeSnapshot before = TreeSnapshot::Of(Machine());
  const Outcome run = Run(e);
  ASSERT_TRUE(run.ended) << "root was held";
  EXPECT_EQ(run.code, 0) << run.output.toStdString();
  EXPECT_EQ(run.rootOpenedInHome, QStringList()) << "root opened the user's files";
  EXPECT_TRUE(QFileInfo::exists(Machine() + "/opt/Sorvane/Sorvane"));
  EXPECT_EQ(Unexpected(TreeSnapshot::Of(Machine()).DifferenceFrom(before), installed_), QStringList());
  // The copy went with the installer.
  EXPECT_EQ(QDir("/tmp").entryList({"SorvaneSetup-display-*"}, QDir::Dirs), QStringList());
  // The started Sorvane gets the user's own cookie file, not root's copy.
  EXPECT_TRUE(Started("env").contains("XAUTHORITY=" + mine));
}
