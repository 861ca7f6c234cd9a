// Several sorvane commands change the game list at once: each applies its change to the list as
// the file holds it under the list's lock, and the rules are checked there. The commands are held
// at the lock by the test and let go together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <memory>
#include <vector>

#include "cli/exitcodes.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"
#include "support/tempenv.h"

namespace {
class ListLockTest : public TempEnvTest {
 protected:
  void SetUp() override {
    cloud = env.Path("cloud");
    QDir().mkpath(cloud);
    TempEnv::WriteFile(env.ConfigHome() + "/Sorvane/Sorvane.ini",
                       QStringLiteral("[Cloud]\nFolder=%1\n").arg(cloud).toUtf8());
    state.Config.DataFolder = DefaultDataFolder();
    state.Config.CloudFolder = cloud;
    SaveGameList(state);  // an empty list
  }

  // Takes the list's lock as a save does; the commands started then wait for it.
  void HoldTheLock() {
    const QByteArray path = QFile::encodeName(state.Config.DataFolder + "/SorvaneList.lock");
    lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(lockFd, &st), 0);
    lockInode = QByteArray::number(qulonglong(st.st_ino));
  }

  // Waiters on the lock, as the kernel lists them ("-> FLOCK ... dev:inode ...").
  int Waiting() {
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) return -1;
    int n = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
      if (!line.contains("->")) continue;
      const QList<QByteArray> fields = line.simplified().split(' ');
      for (const QByteArray& f : fields)
        if (f.endsWith(':' + lockInode)) ++n;
    }
    return n;
  }

  // Lets every command go at once, once Count of them wait at the lock.
  void ReleaseWhenWaiting(int Count) {
    QElapsedTimer waited;
    waited.start();
    while (Waiting() < Count && waited.elapsed() < 60000) QThread::msleep(20);
    EXPECT_GE(Waiting(), Count);
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
    lockFd = -1;
  }

  QProcess* Start(const QStringList& args) {
    auto* p = new QProcess;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("LANG", "C");
    e.remove("LANGUAGE");
    e.remove("LC_ALL");
    e.remove("DISPLAY");
    e.remove("WAYLAND_DISPLAY");
    p->setProcessEnvironment(e);
    p->start(QStringLiteral(SORVANE_BIN_DIR "/sorvane"), args);
    p->closeWriteChannel();
    running.emplace_back(p);
    return p;
  }

  // Each command's exit code, in the order started.
  QList<int> Finish() {
    QList<int> codes;
    for (const auto& p : running) {
      EXPECT_TRUE(p->waitForFinished(60000));
      codes << (p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1);
      errors << QString::fromUtf8(p->readAllStandardError());
    }
    running.clear();
    return codes;
  }

  TGameList List() {
    AppState s;
    s.Config = state.Config;
    LoadGameList(s);
    return s.GameList;
  }

  void TearDown() override {
    if (lockFd >= 0) ::close(lockFd);
  }

  QString cloud;
  AppState state;
  int lockFd = -1;
  QByteArray lockInode;
  std::vector<std::unique_ptr<QProcess>> running;
  QStringList errors;
};
}  // namespace

TEST_F(ListLockTest, TenAddsOfOneProcessAtOnceLeaveOneGameAndTellTheOthers) {
  HoldTheLock();
  for (int i = 0; i < 10; ++i)
    Start({"add", "--name", QStringLiteral("Juego %1").arg(i), "--process", "juego.exe", "--save-folder",
           env.Path(QStringLiteral("saves/%1").arg(i)), "--yes"});
  ReleaseWhenWaiting(10);
  const QList<int> codes = Finish();
  EXPECT_EQ(codes.count(ExitDone), 1) << errors.join(u'\n').toStdString();
  EXPECT_EQ(codes.count(ExitRefused), 9) << errors.join(u'\n').toStdString();
  const TGameList games = List();
  ASSERT_EQ(games.size(), 1);
  EXPECT_EQ(games[0].Process, "juego.exe");
  for (int i = 0; i < 10; ++i) {
    if (codes[i] != ExitRefused) continue;
    EXPECT_TRUE(errors[i].contains("juego.exe")) << errors[i].toStdString();
    // The folder made for a refused game does not stay behind.
    EXPECT_FALSE(QFileInfo::exists(env.Path(QStringLiteral("saves/%1").arg(i))));
  }
}

TEST_F(ListLockTest, AFolderAndAFolderInsideItAddedAtOnceLeaveOneGame) {
  QDir().mkpath(env.Path("saves/outer/inner"));
  HoldTheLock();
  Start({"add", "--name", "Fuera", "--process", "fuera.exe", "--save-folder", env.Path("saves/outer")});
  Start(
      {"add", "--name", "Dentro", "--process", "dentro.exe", "--save-folder", env.Path("saves/outer/inner")});
  ReleaseWhenWaiting(2);
  const QList<int> codes = Finish();
  EXPECT_EQ(codes.count(ExitDone), 1) << errors.join(u'\n').toStdString();
  EXPECT_EQ(codes.count(ExitRefused), 1) << errors.join(u'\n').toStdString();
  EXPECT_EQ(List().size(), 1);
  // A folder that was there before is never removed.
  EXPECT_TRUE(QFileInfo(env.Path("saves/outer/inner")).isDir());
}

TEST_F(ListLockTest, ADisableDuringABackupKeepsBothChanges) {
  RGameList game;
  game.Name = "Doom";
  game.Process = "doom.exe";
  game.SaveFolder = env.Path("saves/doom");
  TempEnv::WriteFile(game.SaveFolder + "/slot1.sav", "progress");
  state.GameList.append(game);
  SaveGameList(state);
  HoldTheLock();
  // Both read the list now; the backup packs its archive, then waits to record it.
  Start({"backup", "Doom"});
  Start({"disable", "Doom"});
  ReleaseWhenWaiting(2);
  const QList<int> codes = Finish();
  EXPECT_EQ(codes, QList<int>({ExitDone, ExitDone})) << errors.join(u'\n').toStdString();
  const TGameList games = List();
  ASSERT_EQ(games.size(), 1);
  EXPECT_FALSE(games[0].Enabled);
  EXPECT_GT(games[0].LastSave, 0.0);
  EXPECT_FALSE(games[0].LastArchiveId.isEmpty());
  EXPECT_EQ(QDir(cloud).entryList(QDir::Files).size(), 1);
}
