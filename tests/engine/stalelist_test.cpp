// The tray program and the command line on one computer: the command line backs up while the tray
// runs, and the tray judges and answers on the list as the file holds it, not as it last read it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "engine/archiverecord.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/gameliststore.h"

namespace {
class StaleList : public ::testing::Test {
 protected:
  void SetUp() override {
    tray.ComputerTag = "aqui-1111";
    tray.Config.DataFolder = env.Path("data");
    tray.Config.CloudFolder = cloud;
    QDir().mkpath(cloud);
    RGameList game;
    game.Name = "Doom";
    game.Process = "doom.exe";
    game.SaveFolder = saves;
    tray.GameList.append(game);
    Play("session 0");
    SaveGameList(tray);
    BackupGame(tray, 0);  // the tray's own backup: its match
  }

  void Play(const QByteArray& session) { TempEnv::WriteFile(saves + "/slot1.sav", session); }
  QByteArray Saved() {
    QFile f(saves + "/slot1.sav");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // `sorvane backup Doom`: a process of its own that reads the list, backs up and writes it.
  QString CommandLineBackup(const QByteArray& session) {
    Play(session);
    AppState cli;
    cli.ComputerTag = tray.ComputerTag;
    cli.Config = tray.Config;
    LoadGameList(cli);
    BackupGame(cli, 0);
    return cli.GameList[0].LastArchiveId;
  }

  QString OnDisk() {
    AppState s;
    s.Config = tray.Config;
    LoadGameList(s);
    return s.GameList.value(0).LastArchiveId;
  }

  TempEnv env;
  QString cloud = env.Path("cloud"), saves = env.Path("saves/doom");
  AppState tray;
};
}  // namespace

TEST_F(StaleList, CommandLineBackupsWhileTheTrayRunsAreNeverOfferedBackToIt) {
  ScriptedPrompts prompts;
  prompts.answer = [](const QString&, const QString&) { return true; };
  prompts.choose = [](const QString&, const QStringList&) { return 1; };
  QString last;
  for (int k = 1; k <= 25; ++k) {
    last = CommandLineBackup("session " + QByteArray::number(k));
    if (k % 3 == 0) CheckCloudFolder(tray, prompts);  // the tray's sweep timer
  }
  CheckCloudFolder(tray, prompts);
  for (const auto& q : prompts.asked) ADD_FAILURE() << "asked: " << q.text.toStdString();
  EXPECT_EQ(Saved(), "session 25");
  // The tray's next backup, with no sweep since the command line's last one, descends from it.
  last = CommandLineBackup("session 26");
  Play("session 27");
  BackupGame(tray, 0);
  ASSERT_FALSE(tray.GameList[0].LastLineage.isEmpty());
  EXPECT_EQ(tray.GameList[0].LastLineage.first(), last);
  EXPECT_EQ(OnDisk(), tray.GameList[0].LastArchiveId);
}

TEST_F(StaleList, AnAnswerGivenAfterTheCommandLineBackedUpPutsNothingOlderBack) {
  // Another computer goes on from this one's save: its archive is newer, and the tray asks.
  AppState other;
  other.ComputerTag = "otro-2222";
  other.Config.DataFolder = env.Path("other/data");
  other.Config.CloudFolder = cloud;
  other.GameList.append(tray.GameList[0]);
  other.GameList[0].SaveFolder = env.Path("other/saves");
  TempEnv::WriteFile(env.Path("other/saves/slot1.sav"), "the other's session");
  BackupGame(other, 0);

  ScriptedPrompts prompts;
  QString newest;
  prompts.answer = [&](const QString&, const QString&) {
    // While the question waits, the player plays here and `sorvane backup` records it.
    newest = CommandLineBackup("session 27");
    return true;
  };
  prompts.choose = [](const QString&, const QStringList&) { return 1; };
  CheckCloudFolder(tray, prompts);
  ASSERT_EQ(prompts.asked.size(), 1);
  EXPECT_EQ(Saved(), "session 27");
  EXPECT_EQ(OnDisk(), newest);
  EXPECT_EQ(tray.GameList[0].LastArchiveId, newest);
}
