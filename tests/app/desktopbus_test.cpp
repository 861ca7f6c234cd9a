// What Sorvane says to the desktop over the session bus, checked on a private dbus-daemon: the
// notifications that a stand-in notification server receives, and the single copy per session
// with the real program started a second time.
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "app/desktopnotifications.h"
#include "app/singleinstance.h"
#include "engine/backup.h"
#include "gamewindowstest.h"
#include "support/eventloop.h"
#include "support/privatebus.h"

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
  }
  bool Received(int count) {
    return WaitFor([&] { return server.received.size() >= count; }, 5000) && server.received.size() == count;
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
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  second.setProcessEnvironment(environment);
  second.setWorkingDirectory(env.Work());
  second.start(SORVANE_BIN_DIR "/Sorvane", {"/IgnoreBadExePath", "--from-test"});
  ASSERT_TRUE(second.waitForStarted(10000));
  const bool ended = WaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000);
  if (!ended) second.kill();
  ASSERT_TRUE(ended) << "the second copy ran on";
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(handed, QStringList({"/IgnoreBadExePath", "--from-test"}));
}

// A copy that is ending refuses the hand-over; the new start waits for the name and runs instead.
TEST_F(DesktopBusTest, AStartDuringTheFirstCopysEndRunsInItsPlace) {
  SingleInstance first(sorvane);
  ASSERT_EQ(first.Claim({}), SingleInstance::TClaim::First);
  int refused = 0;
  first.Accepting = [&] {
    if (refused++ == 0) QTimer::singleShot(0, [&] { sorvane.interface()->unregisterService(SingleInstance::ServiceName); });
    return false;
  };
  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  second.setProcessEnvironment(environment);
  second.setWorkingDirectory(env.Work());
  second.start(SORVANE_BIN_DIR "/Sorvane", {"/IgnoreBadExePath"});
  ASSERT_TRUE(second.waitForStarted(10000));
  const auto ownerPid = [&] {
    const QDBusReply<uint> pid = sorvane.interface()->servicePid(SingleInstance::ServiceName);
    return pid.isValid() ? qint64(pid.value()) : -1;
  };
  EXPECT_TRUE(WaitFor([&] { return ownerPid() == second.processId(); }, 20000));
  EXPECT_EQ(refused, 1);
  second.kill();
  second.waitForFinished(5000);
}

}  // namespace

#include "desktopbus_test.moc"
