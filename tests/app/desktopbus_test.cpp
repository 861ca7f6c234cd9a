// What Sorvane says to the desktop over the session bus, checked on private dbus-daemons: the
// notifications that a stand-in notification server receives, and the single copy per user with
// the real program started a second time, with and without a bus.
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <memory>

#include "app/desktopnotifications.h"
#include "app/singleinstance.h"
#include "app/startarguments.h"
#include "common/i18n.h"
#include "common/languagecode.h"
#include "engine/backup.h"
#include "gamewindowstest.h"
#include "platform/instancelock.h"
#include "support/eventloop.h"
#include "support/modalanswer.h"
#include "support/privatebus.h"
#include "ui_unitmain.h"

// The notification server of a desktop, reduced to recording what it is sent.
class NotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Notice {
    QString app, summary, body;
    int urgency;
  };
  QList<Notice> received;

 public slots:
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap& hints, int) {
    received.append({app, summary, body, hints.value("urgency").toInt()});
    return uint(received.size());
  }
  QStringList GetCapabilities() { return {"body"}; }
};

namespace {

class DesktopBusTest : public GameWindowsTest {
 protected:
  void SetUp() override {
    GameWindowsTest::SetUp();
    if (!bus.Running()) GTEST_SKIP() << "dbus-daemon could not be started";
    QDBusConnection desktop = bus.Connect("desktop");
    ASSERT_TRUE(desktop.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService("org.freedesktop.Notifications"));
    sorvane = bus.Connect("sorvane");
    ASSERT_TRUE(sorvane.isConnected());
  }
  void TearDown() override {
    SetNotificationBusForTesting(std::nullopt);
    GameWindowsTest::TearDown();
    SetDefaultLang("es");
  }
  bool Received(int count) {
    return WaitFor([&] { return server.received.size() >= count; }, 5000) && server.received.size() == count;
  }

  // The real program, in this test's home, on the bus at address (none when empty).
  void Start(QProcess& process, const QStringList& args, const QString& address) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (address.isEmpty()) {
      // Nothing to autolaunch a bus with either.
      environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + env.Path("no-bus"));
      environment.remove("DISPLAY");
    } else {
      environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    }
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(env.Work());
    process.start(SORVANE_BIN_DIR "/Sorvane", args);
    ASSERT_TRUE(process.waitForStarted(10000));
  }
  static bool Ended(QProcess& process) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(20000);
  }
  // Whether process has the user's lock file open: it keeps it open only while it holds it.
  static bool HoldsTheLock(const QProcess& process) {
    const QString lock = QString::fromStdString(platform::InstanceLockPath("Sorvane"));
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(process.processId()));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      if (fd.symLinkTarget() == lock) return true;
    return false;
  }

  PrivateBus bus;
  NotificationServer server;
  QDBusConnection sorvane{QString()};
};

TEST_F(DesktopBusTest, FailuresAreAlwaysToldAndMadeJobsOnlyWhenSwitchedOn) {
  DesktopNotifications notices(sorvane);
  const TDateTime when = EncodeDateTime({2024, 6, 1, 21, 45, 0, 0});
  const struct {
    RJobEnd end;
    bool successes;
    QString summary;  // empty: no notice
    QString body;
    int urgency;
  } cases[] = {
      {{sBackingUp, "Celeste", when},
       true,
       "Partida guardada",
       "Celeste: copia de seguridad del " + DateTimeText(when) + " en la carpeta de la nube.",
       1},
      {{sBackingUp, "Celeste", when}, false, "", "", 0},
      {{sBackingUp, "Celeste", when, false, "", "", true}, true, "Partida sin cambios",
       "Celeste: sin cambios desde la copia de seguridad del " + DateTimeText(when) + "; no se ha hecho otra.", 1},
      {{sBackingUp, "Celeste", when, false, "", "", true}, false, "", "", 0},
      {{sRestoring, "Hades", when},
       true,
       "Partida recuperada",
       "Hades: recuperada la copia de seguridad del " + DateTimeText(when) + ".",
       1},
      {{sRestoring, "Hades", when}, false, "", "", 0},
      {{sBackingUp, "Celeste", 0.0, true, "No existe la carpeta."},
       false,
       "No se ha podido guardar la partida",
       "Celeste: No existe la carpeta.",
       2},
      {{sRestoring, "Hades", when, true, "Archivo dañado."},
       true,
       "No se ha podido recuperar la partida",
       "Hades: Archivo dañado.",
       2},
      // The body is markup to the server: names and errors are escaped, not read as tags.
      {{sBackingUp, "Rock & Roll <Deluxe>", 0.0, true, "a <b> & c"},
       false,
       "No se ha podido guardar la partida",
       "Rock &amp; Roll &lt;Deluxe&gt;: a &lt;b&gt; &amp; c",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end.Game.toStdString() + (c.successes ? " on" : " off"));
    server.received.clear();
    notices.JobEnded(c.end, c.successes);
    if (c.summary.isEmpty()) {
      // A notice would have arrived by the time a call made after it is answered.
      QDBusMessage ping = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                         "/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "GetCapabilities");
      QDBusPendingCall pending = sorvane.asyncCall(ping);
      ASSERT_TRUE(WaitFor([&] { return pending.isFinished(); }));
      EXPECT_TRUE(server.received.isEmpty());
      continue;
    }
    ASSERT_TRUE(Received(1));
    const auto& n = server.received.first();
    EXPECT_EQ(n.app, "Sorvane");
    EXPECT_EQ(n.summary, c.summary);
    EXPECT_EQ(n.body, c.body);
    EXPECT_EQ(n.urgency, c.urgency);
  }
}

TEST_F(DesktopBusTest, TheMainWindowTellsOfABackupMadeOrFailed) {
  SetNotificationBusForTesting(sorvane);
  QDir().mkpath(env.Path("saves/a"));
  TempEnv::WriteFile(env.Path("saves/a/slot.sav"), "x");
  WriteGameList(QStringLiteral("[Main]\nGameCount=2\n[g0]\nName=Alpha\nProcess=alpha.exe\nSaveFolder=%1\n"
                               "[g1]\nName=Beta\nProcess=beta.exe\nSaveFolder=%2\n")
                    .arg(env.Path("saves/a"), env.Path("saves/missing"))
                    .toUtf8());
  StartMain();
  main->State.Config.NotifySuccess = true;
  main->BackupGame(0);
  ASSERT_TRUE(Received(1));
  EXPECT_EQ(server.received[0].summary, "Partida guardada");
  EXPECT_TRUE(server.received[0].body.startsWith("Alpha: "));
  main->BackupGame(0);  // nothing changed since
  ASSERT_TRUE(Received(2));
  EXPECT_EQ(server.received[1].summary, "Partida sin cambios");
  EXPECT_TRUE(server.received[1].body.startsWith("Alpha: ")) << server.received[1].body.toStdString();
  EXPECT_THROW(main->BackupGame(1), std::exception);
  ASSERT_TRUE(Received(3));
  EXPECT_EQ(server.received[2].summary, "No se ha podido guardar la partida");
  EXPECT_TRUE(server.received[2].body.startsWith("Beta: ")) << server.received[2].body.toStdString();
}

// The real program started while a copy holds the session: it hands its command line over and
// ends before anything of its own start-up shows.
TEST_F(DesktopBusTest, ASecondStartHandsItsCommandLineToTheFirstAndEnds) {
  SingleInstance first(sorvane);
  ASSERT_EQ(first.Claim({}), SingleInstance::TClaim::First);
  QStringList handed;
  QObject::connect(&first, &SingleInstance::Activated, [&](const QStringList& a) { handed = a; });

  QProcess second;
  Start(second, {"/IgnoreBadExePath", "--from-test"}, bus.address);
  const bool ended = WaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000);
  if (!ended) second.kill();
  ASSERT_TRUE(ended) << "the second copy ran on";
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(handed, QStringList({"/IgnoreBadExePath", "--from-test"}));
}

// A copy that is ending refuses the hand-over; the new start waits for it to go and runs instead.
TEST_F(DesktopBusTest, AStartDuringTheFirstCopysEndRunsInItsPlace) {
  auto first = std::make_unique<SingleInstance>(sorvane);
  ASSERT_EQ(first->Claim({}), SingleInstance::TClaim::First);
  int refused = 0;
  first->Accepting = [&] {
    // Its end frees the name and the lock.
    if (refused++ == 0) QTimer::singleShot(0, [&] { first.reset(); });
    return false;
  };
  QProcess second;
  Start(second, {"/IgnoreBadExePath"}, bus.address);
  const auto ownerPid = [&] {
    const QDBusReply<uint> pid = sorvane.interface()->servicePid(SingleInstance::ServiceName);
    return pid.isValid() ? qint64(pid.value()) : -1;
  };
  EXPECT_TRUE(WaitFor([&] { return ownerPid() == second.processId(); }, 20000));
  EXPECT_EQ(refused, 1);
  second.kill();
  second.waitForFinished(5000);
}

// One copy per user whatever the environment it is started in: without any bus, and on a bus of
// its own (a start without the session's bus address autolaunches one), a later start ends while
// a copy runs, and the copy that runs is the first one.
TEST_F(DesktopBusTest, OnlyOneCopyRunsWithoutABusAndAcrossTwoBuses) {
  PrivateBus other;
  ASSERT_TRUE(other.Running());
  QDBusConnection otherBus = other.Connect("watcher");
  const struct {
    const char* name;
    QString firstBus, laterBus;
  } cases[] = {
      {"no bus", "", ""},
      {"no bus, then a bus", "", bus.address},
      {"two buses", bus.address, other.address},
      {"a bus, then none", bus.address, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess first, later;
    Start(first, {"/IgnoreBadExePath"}, c.firstBus);
    ASSERT_TRUE(WaitFor([&] { return HoldsTheLock(first); }, 20000)) << "the first copy took no lock";
    Start(later, {"/IgnoreBadExePath"}, c.laterBus);
    const bool ended = WaitFor([&] { return later.state() == QProcess::NotRunning; }, 20000);
    if (!ended) later.kill();
    EXPECT_TRUE(ended) << "a second copy ran";
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(later.readAllStandardError().contains("ya se está ejecutando"));
    EXPECT_EQ(first.state(), QProcess::Running);
    // Nor did the later one keep the name on its bus.
    for (QDBusConnection* watched : {&sorvane, &otherBus}) {
      const QDBusReply<uint> owner = watched->interface()->servicePid(SingleInstance::ServiceName);
      EXPECT_TRUE(!owner.isValid() || qint64(owner.value()) == first.processId());
    }
    first.kill();
    first.waitForFinished(5000);
  }
}

// "--help" is answered by the start that is given it, whether a copy runs or not.
TEST_F(DesktopBusTest, HelpPrintsTheUsageAndReachesNoRunningCopy) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "a copy runs" : "none runs");
    std::unique_ptr<SingleInstance> first;
    QStringList handed{"nothing yet"};
    if (running) {
      first = std::make_unique<SingleInstance>(sorvane);
      ASSERT_EQ(first->Claim({}), SingleInstance::TClaim::First);
      QObject::connect(first.get(), &SingleInstance::Activated, [&](const QStringList& a) { handed = a; });
    }
    QProcess help;
    Start(help, {"/minimized", "--help"}, bus.address);
    const bool ended = WaitFor([&] { return help.state() == QProcess::NotRunning; }, 20000);
    if (!ended) help.kill();
    ASSERT_TRUE(ended) << "Sorvane --help went on running";
    EXPECT_EQ(help.exitCode(), 0);
    const QString usage = QString::fromUtf8(help.readAllStandardOutput());
    for (const char* option : {"/minimized", "/IgnoreBadExePath", "--lang", "--help"})
      EXPECT_TRUE(usage.contains(option)) << option << " missing from: " << usage.toStdString();
    EXPECT_FALSE(WaitFor([&] { return handed != QStringList{"nothing yet"}; }, 500));
    const QDBusReply<uint> owner = sorvane.interface()->servicePid(SingleInstance::ServiceName);
    EXPECT_EQ(owner.isValid(), running) << "the help took the name";
  }
  // In a terminal without a display, in the language asked for.
  QProcess terminal;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  terminal.setProcessEnvironment(environment);
  terminal.start(SORVANE_BIN_DIR "/Sorvane", {"-h", "--lang", "en"});
  ASSERT_TRUE(terminal.waitForFinished(20000));
  EXPECT_EQ(terminal.exitCode(), 0) << terminal.readAllStandardError().toStdString();
  EXPECT_TRUE(terminal.readAllStandardOutput().startsWith("Usage: Sorvane"));
}

// The running copy applies a later start's language at once and says why the rest changes nothing.
TEST_F(DesktopBusTest, ALaterStartsLanguageIsAppliedByTheRunningCopyWhichExplainsTheRest) {
  SetCatalogueLocation(SORVANE_SOURCE_DIR "/languages", "Sorvane");
  StartMain();
  main->show();
  SingleInstance first(sorvane);
  ASSERT_EQ(first.Claim({}), SingleInstance::TClaim::First);
  ConnectLaterStarts(first, main);
  const auto menu = [&] { return main->form()->MenuItemMain->title(); };
  ASSERT_EQ(menu(), "&Principal");

  QProcess english;
  Start(english, {"--lang", "en"}, bus.address);
  EXPECT_TRUE(WaitFor([&] { return menu() == "&Main"; }, 20000)) << menu().toStdString();
  EXPECT_EQ(GetDefaultLang(), "en");
  EXPECT_TRUE(Ended(english));

  for (const QStringList& args : {QStringList{"--lang=ca"}, QStringList{"-l", "es"}}) {
    QProcess other;
    Start(other, args, bus.address);
    EXPECT_TRUE(WaitFor(
        [&] { return LanguageCandidates(args.last().section('=', -1)).contains(GetDefaultLang()); }, 20000))
        << args.join(' ').toStdString();
    EXPECT_TRUE(Ended(other));
  }
  SetDefaultLang("en");

  // What cannot be applied: a language without a translation, a switch of the start only, and
  // an option Sorvane does not know. The running copy says so, and changes nothing.
  QString said;
  bool answered = false;
  AnswerNextModal([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) said = box->text();
    answered = true;
    w->close();
  });
  QProcess unusable;
  Start(unusable, {"--lang", "xx", "/ignorebadexepath", "--frobnicate"}, bus.address);
  EXPECT_TRUE(WaitFor([&] { return answered; }, 20000)) << "the running copy said nothing";
  EXPECT_TRUE(said.contains(rsNoSuchLanguage("xx"))) << said.toStdString();
  EXPECT_TRUE(said.contains("\"/ignorebadexepath\"")) << said.toStdString();
  EXPECT_TRUE(said.contains("\"--frobnicate\"")) << said.toStdString();
  EXPECT_EQ(GetDefaultLang(), "en");
  EXPECT_EQ(menu(), "&Main");
  EXPECT_TRUE(Ended(unusable));
  EXPECT_EQ(unusable.exitCode(), 0);
  SetDefaultLang("es");
}

}  // namespace

#include "desktopbus_test.moc"
