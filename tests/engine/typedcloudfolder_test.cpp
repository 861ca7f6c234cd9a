// A cloud folder typed with "~" or a variable is judged as the folder it means, the one that is kept.
#include "engine/typedcloudfolder.h"

#include <gtest/gtest.h>

#include <QDir>

#include "engine/enginetestsupport.h"

// Judges typed paths against a game list holding one save folder, and checks the resolved folder
// as well as the refusal text. The refused rows cover the three ways the two can overlap: the same
// folder, one inside it and one around it.
TEST(TypedCloudFolder, IsJudgedAsTheFolderItMeans) {
  TempEnv env;
  const QString zelda = env.Home() + "/Games/Zelda";
  ASSERT_TRUE(QDir().mkpath(zelda));
  // Only the parent is made: the accepted row names a subfolder that does not exist yet, which
  // must be no reason to refuse it.
  ASSERT_TRUE(QDir().mkpath(env.Home() + "/Dropbox"));
  Computer pc(env.Path("data"), env.Path("cloud"));
  pc.AddGame("Zelda", "zelda.exe", zelda);
  const struct {
    QString typed, folder;
    const char* reason;  // nullptr: accepted
  } cases[] = {
      {"~/Games/Zelda", zelda, "es la carpeta de partidas guardadas del juego \"Zelda\""},
      {"  ~/Games/Zelda/cloud ", zelda + "/cloud",
       "está dentro de la carpeta de partidas guardadas del juego \"Zelda\""},
      {"~/Games", env.Home() + "/Games", "contiene la carpeta de partidas guardadas del juego \"Zelda\""},
      {"$HOME/Games/Zelda", zelda, "es la carpeta de partidas guardadas del juego \"Zelda\""},
      {"~/Dropbox/Sorvane", env.Home() + "/Dropbox/Sorvane", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    const RTypedCloudFolder judged = JudgeTypedCloudFolder(c.typed, pc.State.GameList);
    EXPECT_EQ(judged.Folder, c.folder);
    if (!c.reason) {
      EXPECT_EQ(judged.Refusal, QString());
      continue;
    }
    EXPECT_TRUE(judged.Refusal.contains(QString::fromUtf8(c.reason))) << judged.Refusal.toStdString();
    // The message quotes the resolved path, so "~/Games" is refused under its full path in the
    // home folder, not as typed.
    EXPECT_TRUE(judged.Refusal.contains('"' + c.folder + '"')) << judged.Refusal.toStdString();
  }
}
