// A `sorvane restore` killed half-way is finished or undone by whichever command comes next, before
// it touches the game: no half-restored folder is ever packed as the newest save, the folder is
// whole (all old or all new), and the command says what became of the restore.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "cli/clirun.h"
#include "engine/appstate.h"
#include "engine/backup.h"
#include "engine/configstore.h"
#include "engine/gameliststore.h"
#include "engine/zip/zipreader.h"
#include "support/mounts.h"
#include "support/tempenv.h"

namespace {
constexpr int kFiles = 24;

struct Home {
  TempEnv env;
  QString cloud = env.Path("cloud");
  QString save = env.Path("saves/zelda");

  // This computer's save holds "old" in every file; another computer's archive holds "new".
  Home() {
    QDir().mkpath(cloud);
    TempEnv::WriteFile(env.ConfigHome() + "/Sorvane/Sorvane.ini",
                       QStringLiteral("[Cloud]\nFolder=%1\n").arg(cloud).toUtf8());
    AppState here;
    here.Config.DataFolder = DefaultDataFolder();
    here.Config.CloudFolder = cloud;
    RGameList game;
    game.Name = "Zelda";
    game.Process = "zelda.exe";
    game.SaveFolder = save;
    here.GameList.append(game);
    SaveGameList(here);
    AppState other;
    other.ComputerTag = "otro-1234";
    other.Config.DataFolder = env.Path("other/data");
    other.Config.CloudFolder = cloud;
    game.SaveFolder = env.Path("other/saves");
    other.GameList.append(game);
    for (int i = 0; i < kFiles; ++i) {
      TempEnv::WriteFile(QStringLiteral("%1/slot%2.sav").arg(save).arg(i), "old");
      TempEnv::WriteFile(QStringLiteral("%1/slot%2.sav").arg(game.SaveFolder).arg(i), "new");
    }
    BackupGame(other, 0);
  }

  // A restore of the other computer's archive, killed at Step.
  void KilledRestore(const QString& step) {
    env.SetEnv("SORVANE_STOP_AT_STEP", step);
    const Ran r = RunSorvane({"restore", "zelda", "--yes"});
    env.UnsetEnv("SORVANE_STOP_AT_STEP");
    EXPECT_EQ(r.code, -1) << r.All().toStdString();
  }
};

// "old" or "new" when every one of the folder's files holds it and no other file is there;
// otherwise what is there.
QString Whole(const QString& folder) {
  QStringList contents;
  const QStringList names =
      QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : names)
    contents << (QFileInfo(folder + u'/' + name).isFile()
                     ? QString::fromUtf8(TempEnv::ReadFile(folder + u'/' + name))
                     : QStringLiteral("a folder"));
  contents.removeDuplicates();
  if (names.size() == kFiles && contents.size() == 1) return contents[0];
  return names.join(u',') + " holding " + contents.join(u',');
}

// What every archive of the cloud folder holds, as Whole says it.
QStringList Archives(const QString& cloud) {
  QStringList wholes;
  for (const QString& name : QDir(cloud).entryList({"*.zip"}, QDir::Files)) {
    QTemporaryDir out;
    ExtractAll(cloud + u'/' + name, out.path());
    wholes << Whole(out.path());
  }
  return wholes;
}

QStringList Leftovers(const QString& save) {
  return QDir(save + "/..").entryList({".sorvane-*"}, QDir::AllEntries | QDir::Hidden) +
         QDir(save).entryList({".sorvane-*"}, QDir::AllEntries | QDir::Hidden);
}

const char* const kUndone = "queda como estaba antes de restaurar";
const char* const kFinished = "se ha completado";
}  // namespace

TEST(InterruptedRestore, EveryCommandFinishesOrUndoesItFirstAndSaysSo) {
  const struct {
    const char* step;
    const char* outcome;  // what the folder holds once settled
    const char* told;
  } kills[] = {
      {"journal-written", "old", kUndone},  // extracted, not yet switched
      {"committed", "new", kFinished},      // switched, not yet recorded
  };
  const struct {
    QStringList args;
    const char* after;  // what the folder holds once the command is done; nullptr: as settled
  } commands[] = {
      {{"list", "--json"}, nullptr},
      {{"backup", "zelda", "--yes"}, nullptr},
      {{"wrap", "--game", "zelda", "--restore", "never", "--yes", "--", "true"}, nullptr},
      {{"restore", "zelda", "--yes"}, "new"},
  };
  for (const auto& kill : kills) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(kill.step) + ", then " + command.args.join(u' ').toStdString());
      Home home;
      home.KilledRestore(kill.step);
      ASSERT_FALSE(Leftovers(home.save).isEmpty()) << "the killed restore left nothing to settle";
      const Ran r = RunSorvane(command.args);
      EXPECT_EQ(r.code, 0) << r.All().toStdString();
      EXPECT_TRUE(r.err.contains(QString::fromUtf8(kill.told))) << r.All().toStdString();
      EXPECT_EQ(Whole(home.save), command.after ? command.after : kill.outcome);
      EXPECT_EQ(Leftovers(home.save), QStringList{});
      for (const QString& archive : Archives(home.cloud))
        EXPECT_TRUE(archive == "old" || archive == "new") << archive.toStdString();
      // The restore is told once; the list then judges the game as the settled folder is.
      const Ran list = RunSorvane({"list", "--json"});
      const QJsonObject listed = QJsonDocument::fromJson(list.out.toUtf8()).object();
      EXPECT_EQ(listed["settled"].toArray(), QJsonArray{});
      if (command.args.first() == "list") {
        const QJsonArray settled = QJsonDocument::fromJson(r.out.toUtf8()).object()["settled"].toArray();
        EXPECT_EQ(settled.size(), 1);
        EXPECT_TRUE(settled.first().toString().contains(QString::fromUtf8(kill.told)));
        // Undone, this computer's own save (never backed up) stands apart from the other's.
        EXPECT_EQ(listed["games"][0]["state"].toString(),
                  QString(kill.outcome) == "new" ? "up-to-date" : "diverged");
      }
    }
  }
}

TEST(InterruptedRestore, AFolderLeftHalfMovedIsNeverPackedAsTheNewestSave) {
  // On a mount point the folder's entries are moved one by one (the old ones out, then the new ones
  // in): the kill leaves 6 of the 24 new files in it. The backup that comes next packs a whole
  // save.
  SKIP_UNLESS_MOUNTS();
  Home home;
  testmounts::ScopedMount mount;
  std::string error;
  const QString folder = home.save;
  QTemporaryDir keep;
  ASSERT_TRUE(QDir().mkpath(keep.path() + "/old"));
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(QFile::copy(QStringLiteral("%1/slot%2.sav").arg(folder).arg(i),
                            QStringLiteral("%1/old/slot%2.sav").arg(keep.path()).arg(i)));
  ASSERT_TRUE(mount.Tmpfs(folder, error)) << error;
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(QFile::copy(QStringLiteral("%1/old/slot%2.sav").arg(keep.path()).arg(i),
                            QStringLiteral("%1/slot%2.sav").arg(folder).arg(i)));
  home.KilledRestore("moved-in:5");
  ASSERT_EQ(QDir(folder).entryList({"*.sav"}, QDir::Files).size(), 6) << "the kill left the folder whole";

  const Ran r = RunSorvane({"backup", "zelda", "--yes"});
  EXPECT_EQ(r.code, 0) << r.All().toStdString();
  // Every old file was out already: the restore is carried through.
  EXPECT_TRUE(r.err.contains(kFinished)) << r.All().toStdString();
  EXPECT_EQ(Whole(folder), "new");
  EXPECT_EQ(Leftovers(folder), QStringList{});
  for (const QString& archive : Archives(home.cloud)) EXPECT_EQ(archive, "new");
}
