// `sorvane list` names the saves a divergence choice set aside, which retention keeps.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/clirun.h"
#include "engine/appstate.h"
#include "engine/backup.h"
#include "engine/cloudsweep.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"
#include "support/tempenv.h"

namespace {
// Yes to every restore; Choice to every question between two separate saves.
class Answers : public UserPrompts {
 public:
  explicit Answers(int choice) : choice_(choice) {}
  bool AskYesNo(const QString&, const QString&) override { return true; }
  bool AskYesNoDefaultNo(const QString&, const QString&) override { return true; }
  int AskChoice(const QString&, const QString&, const QStringList&, int, int) override { return choice_; }
  void ShowError(const QString&, const QString&) override {}
  void ShowMessage(const QString&, const QString&, TMsgKind) override {}
  void RequestShutdown() override {}

 private:
  int choice_;
};

// One computer with a single game. Two of them given the same cloud folder but their own data
// folder, save folder and tag act as two computers sharing a cloud, both inside the test process.
struct Pc {
  AppState state;
  QString save;
  Pc(const QString& data, const QString& cloud, const QString& saveFolder, const QString& tag)
      : save(saveFolder) {
    state.ComputerTag = tag;
    state.Config.DataFolder = data;
    state.Config.CloudFolder = cloud;
    RGameList game;
    game.Name = "Zelda";
    game.Process = "zelda.exe";
    game.SaveFolder = save;
    state.GameList.append(game);
    // Written to disk because a sorvane process started later reads the list from the data folder,
    // not from this state.
    SaveGameList(state);
  }
  // Overwrites the one save file and backs up game 0, the only one the constructor added.
  void Play(const QByteArray& progress) {
    TempEnv::WriteFile(save + "/slot.sav", progress);
    BackupGame(state, 0);
  }
  void Sweep(int choice) {
    Answers answers(choice);
    CheckCloudFolder(state, answers);
  }
};
}  // namespace

TEST(SetAside, ListNamesTheSaveAChoiceSetAside) {
  TempEnv env;
  const QString cloud = env.Path("cloud");
  QDir().mkpath(cloud);
  TempEnv::WriteFile(env.ConfigHome() + "/Sorvane/Sorvane.ini",
                     QStringLiteral("[Cloud]\nFolder=%1\n").arg(cloud).toUtf8());
  // Only this computer uses the default data folder, so it is the one whose games `sorvane list`
  // shows below.
  Pc here(DefaultDataFolder(), cloud, env.Path("saves"), "aqui-1234");
  Pc other(env.Path("other/data"), cloud, env.Path("other/saves"), "otro-1234");
  here.Play("S");
  // The other computer has no save file yet, so it can start from S; its next progress then parts
  // from what this one plays.
  other.Sweep(-1);
  // Taken before the other computer's backup, so that removing these names from the later listing
  // leaves just the archive it made.
  const QStringList withS = QDir(cloud).entryList({"*.zip"});
  other.Play("other's progress");
  QStringList others = QDir(cloud).entryList({"*.zip"});
  for (const QString& name : withS) others.removeAll(name);
  ASSERT_EQ(others.size(), 1);
  here.Play("this computer's progress");
  // Kept against the other's save, whose archive the next backup here then sets aside.
  here.Sweep(0);
  // The choice alone is not enough for the list: this backup has to follow it.
  here.Play("more of this computer's progress");

  const Ran r = RunSorvane({"list", "--json"});
  ASSERT_EQ(r.code, 0) << r.All().toStdString();
  const QJsonArray setAside =
      QJsonDocument::fromJson(r.out.toUtf8()).object()["games"].toArray().first()["setAside"].toArray();
  // Exactly one: S and this computer's own archives must not be listed as set aside.
  ASSERT_EQ(setAside.size(), 1) << r.out.toStdString();
  EXPECT_EQ(setAside.first()["file"].toString(), others[0]);
  const Ran text = RunSorvane({"list"});
  EXPECT_TRUE(text.out.contains("Partida apartada (se conserva hasta que la borres): " + others[0]))
      << text.out.toStdString();
}
