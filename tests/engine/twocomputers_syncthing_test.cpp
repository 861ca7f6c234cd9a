// Two computers whose cloud folders are kept in step by two real Syncthing instances on this
// machine, talking over 127.0.0.1 only (no discovery, relays, NAT, reports or upgrades). The
// engine runs as in the two-computer table: two homes, computer tags and injected clocks. The
// sync client, not the test, decides which save keeps the archive's name after a same-minute
// clash, so the test finds out which one lost and looks at what that computer is asked.
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <functional>
#include <memory>

#include "common/archivename.h"
#include "engine/archiverecord.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/lineagesweep.h"
#include "engine/zip/zipreader.h"

namespace {
constexpr double kSecond = 1.0 / 86400;
const QString kFolderId = QStringLiteral("sorvane-cloud");

struct Reply {
  int status = 0;  // 0: no answer
  QByteArray body;
  QJsonObject Json() const { return QJsonDocument::fromJson(body).object(); }
};

// One request to a REST address on 127.0.0.1, HTTP/1.0 so that the answer ends with the connection.
Reply Rest(int port, const QByteArray& key, const char* method, const QByteArray& path) {
  Reply reply;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return reply;
  const timeval limit{15, 0};  // a scan answers once it has finished
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(quint16(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    const QByteArray request = QByteArray(method) + ' ' + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nX-API-Key: " + key +
                               "\r\nContent-Length: 0\r\n\r\n";
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
      QByteArray raw;
      char buf[8192];
      for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) raw.append(buf, n);
      const qsizetype end = raw.indexOf("\r\n\r\n");
      if (raw.startsWith("HTTP/1.") && end > 0) {
        reply.status = raw.mid(9, 3).toInt();
        reply.body = raw.mid(end + 4);
      }
    }
  }
  ::close(fd);
  return reply;
}

// Free ports on 127.0.0.1, all different: each is held until all are found.
std::array<int, 4> FreePorts() {
  std::array<int, 4> ports{};
  std::array<int, 4> fds{};
  for (size_t i = 0; i < ports.size(); ++i) {
    fds[i] = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (fds[i] >= 0 && ::bind(fds[i], reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::getsockname(fds[i], reinterpret_cast<sockaddr*>(&at), &len) == 0)
      ports[i] = ntohs(at.sin_port);
  }
  for (const int fd : fds)
    if (fd >= 0) ::close(fd);
  return ports;
}

QString Between(const QString& text, const QString& open, const QString& close) {
  const qsizetype from = text.indexOf(open);
  if (from < 0) return QString();
  const qsizetype start = from + open.size();
  return text.mid(start, text.indexOf(close, start) - start);
}

struct Syncthing {
  QString home, folder, id;
  QByteArray key;
  int guiPort = 0, listenPort = 0;
  std::unique_ptr<QProcess> process;

  Reply Get(const QByteArray& path) const { return Rest(guiPort, key, "GET", path); }
  Reply Post(const QByteArray& path) const { return Rest(guiPort, key, "POST", path); }
  QString Log() const { return QString::fromUtf8(TempEnv::ReadFile(home + "/log.txt").right(2000)); }
  bool Connected(const QString& other) const {
    return Get("/rest/system/connections").Json()["connections"].toObject()[other].toObject()["connected"].toBool();
  }
  void Scan() const { Post("/rest/db/scan?folder=" + kFolderId.toUtf8()); }
};

// One computer: the engine's state with its own home, tag and clock, and its Syncthing.
struct Pc {
  QString tag, save;
  std::unique_ptr<Computer> computer;
  ScriptedPrompts prompts;
  Syncthing sync;
  QStringList Divergences() const {
    QStringList t;
    for (const auto& q : prompts.asked)
      if (q.caption == rsDivergenceCaption()) t << q.text;
    return t;
  }
};

// What each archive in folder holds (its save), by name.
QMap<QString, QByteArray> SavesIn(const QString& folder) {
  QMap<QString, QByteArray> saves;
  for (const QString& name : ListCloudArchives(folder)) {
    QTemporaryDir out;
    try {
      ExtractAll(folder + u'/' + name, out.path());
    } catch (...) {
      continue;  // still arriving
    }
    saves.insert(name, TempEnv::ReadFile(out.path() + "/slot.sav"));
  }
  return saves;
}

class TwoComputersThroughSyncthing : public testing::Test {
 protected:
  TempEnv env;
  Pc a, b;
  TDateTime world = At(2026, 12, 15, 13, 0);
  // Everything, from the first start to the last sweep, within two minutes.
  QDeadlineTimer budget{110000};

  void SetUp() override {
    if (QStandardPaths::findExecutable("syncthing").isEmpty()) GTEST_SKIP() << "syncthing is not installed";
    const std::array<int, 4> ports = FreePorts();
    for (const int p : ports)
      if (p == 0) GTEST_SKIP() << "no free port on 127.0.0.1 for Syncthing";
    Setup(a, "pc-a", "a", ports[0], ports[1]);
    Setup(b, "pc-b", "b", ports[2], ports[3]);
    if (HasFatalFailure()) return;
    WriteConfig(a, b);
    WriteConfig(b, a);
    for (Pc* pc : {&a, &b}) {
      Syncthing& s = pc->sync;
      s.process = std::make_unique<QProcess>();
      s.process->setProgram("syncthing");
      s.process->setArguments({"serve", "--home=" + s.home, "--no-browser", "--no-restart", "--no-upgrade",
                               "--no-default-folder"});
      QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
      e.insert("STNORESTART", "1");
      e.insert("STNOUPGRADE", "1");
      s.process->setProcessEnvironment(e);
      s.process->setProcessChannelMode(QProcess::MergedChannels);
      s.process->setStandardOutputFile(s.home + "/log.txt");
      // A group of its own, so that the monitor's child can be ended with it.
      s.process->setChildProcessModifier([] { ::setpgid(0, 0); });
      s.process->start();
      if (!s.process->waitForStarted(10000)) GTEST_SKIP() << "syncthing did not start";
    }
    for (const Pc* pc : {&a, &b}) {
      const Syncthing& s = pc->sync;
      const bool up = WaitUntil([&] { return s.Get("/rest/system/ping").status == 200; }, 30000);
      if (!up) GTEST_SKIP() << "Syncthing of " << pc->tag.toStdString() << " did not answer on 127.0.0.1:" << s.guiPort
                            << ":\n" << s.Log().toStdString();
      ASSERT_EQ(s.Get("/rest/system/status").Json()["myID"].toString(), s.id);
    }
    ASSERT_TRUE(WaitUntil([&] { return a.sync.Connected(b.sync.id) && b.sync.Connected(a.sync.id); }, 30000))
        << "never connected:\n" << a.sync.Log().toStdString() << "\n" << b.sync.Log().toStdString();
  }

  void TearDown() override {
    SetClockForTesting({});
    for (Pc* pc : {&a, &b}) {
      QProcess* p = pc->sync.process.get();
      if (!p || p->state() == QProcess::NotRunning) continue;
      // Syncthing runs as a monitor and its child: the monitor passes the signal on and waits.
      const pid_t group = pid_t(p->processId());
      p->terminate();
      if (!p->waitForFinished(10000)) {
        ::kill(-group, SIGKILL);
        p->waitForFinished(5000);
        ADD_FAILURE() << "Syncthing of " << pc->tag.toStdString() << " did not end when asked";
      }
    }
  }

  // Polls condition (the sync client works in processes of its own) until it holds, or ms or the
  // test's budget have run out.
  bool WaitUntil(const std::function<bool()>& condition, int ms) {
    const QDeadlineTimer until(std::min<qint64>(ms, budget.remainingTime()));
    for (;;) {
      if (condition()) return true;
      if (until.hasExpired()) return false;
      QThread::msleep(200);
    }
  }

  void Setup(Pc& pc, const QString& tag, const QString& home, int guiPort, int listenPort) {
    pc.tag = tag;
    pc.save = env.Path(home + "/saves");
    pc.computer = std::make_unique<Computer>(env.Path(home + "/data"), env.Path(home + "/cloud"));
    pc.computer->State.ComputerTag = tag;
    pc.computer->AddGame("Clash", "clash.exe", pc.save);
    pc.prompts.answer = [](const QString&, const QString&) { return true; };
    pc.prompts.choose = [](const QString&, const QStringList&) { return 2; };  // decide later
    Syncthing& s = pc.sync;
    s.home = env.Path(home + "/syncthing");
    s.folder = env.Path(home + "/cloud");
    s.guiPort = guiPort;
    s.listenPort = listenPort;
    QProcess gen;
    gen.start("syncthing", {"generate", "--home=" + s.home, "--no-default-folder"});
    ASSERT_TRUE(gen.waitForFinished(30000) && gen.exitCode() == 0) << gen.readAll().toStdString();
    QProcess show;
    show.start("syncthing", {"serve", "--home=" + s.home, "--device-id"});
    ASSERT_TRUE(show.waitForFinished(30000) && show.exitCode() == 0);
    s.id = QString::fromUtf8(show.readAllStandardOutput()).trimmed();
    s.key = Between(QString::fromUtf8(TempEnv::ReadFile(s.home + "/config.xml")), "<apikey>", "</apikey>").toUtf8();
    ASSERT_FALSE(s.id.isEmpty() || s.key.isEmpty());
  }

  // The generated config is replaced by one that shares the cloud folder with other only, on
  // loopback addresses, with nothing reaching outside; folders are scanned when the test says so.
  void WriteConfig(const Pc& pc, const Pc& other) {
    // Elements left out read as zero, not as the defaults: without maxConflicts the sync client
    // would keep no conflict copy at all.
    const Syncthing &s = pc.sync, &o = other.sync;
    auto device = [](const Syncthing& d, const QString& name) {
      return QStringLiteral(R"(<device id="%1" name="%2" compression="metadata" introducer="false">
  <address>tcp://127.0.0.1:%3</address><paused>false</paused><autoAcceptFolders>false</autoAcceptFolders>
</device>
)")
          .arg(d.id, name)
          .arg(d.listenPort);
    };
    const QString config =
        QStringLiteral(R"(<configuration version="36">
<folder id="%1" label="cloud" path="%2" type="sendreceive" rescanIntervalS="3600" fsWatcherEnabled="false"
        ignorePerms="false" autoNormalize="true">
  <device id="%3"></device><device id="%4"></device>
  <minDiskFree unit="%">0</minDiskFree>
  <maxConflicts>10</maxConflicts>
</folder>
)")
            .arg(kFolderId, s.folder, s.id, o.id) +
        device(s, pc.tag) + device(o, other.tag) +
        QStringLiteral(R"(<gui enabled="true" tls="false" debugging="false">
  <address>127.0.0.1:%1</address><apikey>%2</apikey>
</gui>
<options>
  <listenAddress>tcp://127.0.0.1:%3</listenAddress>
  <globalAnnounceEnabled>false</globalAnnounceEnabled>
  <localAnnounceEnabled>false</localAnnounceEnabled>
  <relaysEnabled>false</relaysEnabled>
  <natEnabled>false</natEnabled>
  <urAccepted>-1</urAccepted>
  <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
  <crashReportingEnabled>false</crashReportingEnabled>
  <startBrowser>false</startBrowser>
  <reconnectionIntervalS>1</reconnectionIntervalS>
  <announceLANAddresses>false</announceLANAddresses>
  <setLowPriority>false</setLowPriority>
  <minHomeDiskFree unit="%">0</minHomeDiskFree>
</options>
</configuration>
)")
            .arg(s.guiPort)
            .arg(QString::fromUtf8(s.key))
            .arg(s.listenPort);
    TempEnv::WriteFile(s.home + "/config.xml", config.toUtf8());
  }

  // What a computer's sync client holds and says, for a failure's message.
  static std::string Report(const Pc& pc) {
    return (pc.tag + ": " + ListCloudArchives(pc.sync.folder).join(", ") + "\n" +
            QString::fromUtf8(pc.sync.Get("/rest/db/status?folder=" + kFolderId.toUtf8()).body) + "\n" +
            QString::fromUtf8(pc.sync.Get("/rest/db/file?folder=" + kFolderId.toUtf8() + "&file=SVA-clash.exe%282612151319%29.zip").body) + "\n" +
            QString::fromUtf8(pc.sync.Get("/rest/system/connections").body) + "\n" +
            pc.sync.Log() + "\n")
        .toStdString();
  }
  void UseClock(TDateTime t) {
    SetClockForTesting([t] { return t; });
  }
  // The game ends on pc at the world's time: the save changes, then the exit is backed up.
  void Play(Pc& pc, const QByteArray& state) {
    UseClock(world);
    TempEnv::WriteFile(pc.save + "/slot.sav", state);
    QFile f(pc.save + "/slot.sav");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(ToQDateTime(world), QFileDevice::FileModificationTime));
    BackupGame(pc.computer->State, 0);
  }
  void Sweep(Pc& pc) {
    world += 5 * kSecond;
    UseClock(world);
    CheckCloudFolder(pc.computer->State, pc.prompts);
  }
};
}  // namespace

TEST_F(TwoComputersThroughSyncthing, SameMinuteBackupsWhileApartBothSurviveAndTheComputerThatLostTheNameIsAsked) {
  // A common start: A's save S reaches B, which restores it.
  Play(a, "S");
  a.sync.Scan();
  ASSERT_TRUE(WaitUntil([&] { return SavesIn(b.sync.folder).values() == QList<QByteArray>{"S"}; }, 30000))
      << b.sync.Log().toStdString();
  Sweep(b);
  ASSERT_EQ(TempEnv::ReadFile(b.save + "/slot.sav"), "S");

  // Apart: each pauses the other, and both back up in the same minute, under the same name.
  ASSERT_EQ(a.sync.Post("/rest/system/pause?device=" + b.sync.id.toUtf8()).status, 200);
  ASSERT_EQ(b.sync.Post("/rest/system/pause?device=" + a.sync.id.toUtf8()).status, 200);
  ASSERT_TRUE(WaitUntil([&] { return !a.sync.Connected(b.sync.id) && !b.sync.Connected(a.sync.id); }, 15000));
  world = At(2026, 12, 15, 13, 19, 5);
  Play(a, "A1");
  world += 7 * kSecond;
  Play(b, "B1");
  const QString name = "SVA-clash.exe(2612151319).zip";
  ASSERT_EQ(SavesIn(a.sync.folder).value(name), "A1");
  ASSERT_EQ(SavesIn(b.sync.folder).value(name), "B1");
  a.sync.Scan();
  b.sync.Scan();

  // Together again: the sync client keeps one under the name and the other as its conflict copy,
  // on both sides. Scans are asked for as it goes, so the copy it makes travels too.
  ASSERT_EQ(a.sync.Post("/rest/system/resume?device=" + b.sync.id.toUtf8()).status, 200);
  ASSERT_EQ(b.sync.Post("/rest/system/resume?device=" + a.sync.id.toUtf8()).status, 200);
  const QSet<QByteArray> all{"S", "A1", "B1"};
  auto settled = [&](const Pc& pc) {
    const QMap<QString, QByteArray> saves = SavesIn(pc.sync.folder);
    const QList<QByteArray> held = saves.values();
    return saves.size() == 3 && QSet<QByteArray>(held.cbegin(), held.cend()) == all;
  };
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (settled(a) && settled(b)) return true;
        a.sync.Scan();
        b.sync.Scan();
        return false;
      },
      60000))
      << Report(a) << Report(b);

  // Both sides hold the same three archives: the name, and a copy marked by the sync client.
  const QMap<QString, QByteArray> onA = SavesIn(a.sync.folder), onB = SavesIn(b.sync.folder);
  EXPECT_EQ(onA, onB);
  QString copy;
  for (const QString& n : onA.keys())
    if (n != name && n.contains(".sync-conflict-")) copy = n;
  ASSERT_FALSE(copy.isEmpty()) << onA.keys().join(", ").toStdString();
  // The records tell whose save is whose.
  const auto kept = ReadArchiveRecord(a.sync.folder + u'/' + name);
  const auto moved = ReadArchiveRecord(a.sync.folder + u'/' + copy);
  ASSERT_TRUE(kept && moved);
  EXPECT_EQ(QSet<QString>({kept->Computer, moved->Computer}), QSet<QString>({"pc-a", "pc-b"}));
  EXPECT_EQ(onA.value(name), kept->Computer == "pc-a" ? "A1" : "B1");
  Pc& lost = moved->Computer == "pc-a" ? a : b;
  Pc& won = moved->Computer == "pc-a" ? b : a;

  // The computer whose archive lost the name is asked which save to go on with, once; so is the
  // other. Nobody's save is touched by a question left for later.
  Sweep(lost);
  ASSERT_EQ(lost.Divergences().size(), 1) << "asked: " << lost.prompts.asked.size();
  EXPECT_TRUE(lost.Divergences()[0].contains("pc-a") && lost.Divergences()[0].contains("pc-b"))
      << lost.Divergences()[0].toStdString();
  Sweep(won);
  EXPECT_EQ(won.Divergences().size(), 1);
  Sweep(lost);
  EXPECT_EQ(lost.Divergences().size(), 1);
  EXPECT_EQ(TempEnv::ReadFile(a.save + "/slot.sav"), "A1");
  EXPECT_EQ(TempEnv::ReadFile(b.save + "/slot.sav"), "B1");
}
