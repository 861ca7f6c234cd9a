// A file in the cloud folder with an archive's name that is no archive (a partial copy, junk, a
// broken central directory) is never offered: a "yes" would end only in an error, and the game's
// whole archives behind it would never be offered at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QtEndian>

#include "common/datetime.h"
#include "common/errors.h"
#include "engine/backup.h"
#include "engine/cloudstate.h"
#include "engine/cloudsweep.h"
#include "engine/enginetestsupport.h"
#include "engine/restore.h"

namespace {
// The archive with the first central directory header's signature spoilt; the end record and the
// comment (the archive's record) stay readable.
QByteArray WithBrokenCentralDirectory(QByteArray zip) {
  const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  const quint32 start = qFromLittleEndian<quint32>(zip.constData() + end + 16);
  zip[start] = 'X';
  return zip;
}

struct Case {
  const char* what;
  std::function<QByteArray(const QByteArray& whole)> spoil;
};
}  // namespace

TEST(DamagedArchives, AreNeverOfferedThoseBehindThemAreAndEachIsToldOnceByName) {
  const Case cases[] = {
      {"junk", [](const QByteArray&) { return QByteArray("PK not an archive"); }},
      {"truncated", [](const QByteArray& whole) { return whole.left(whole.size() / 2); }},
      {"broken central directory, record readable", WithBrokenCentralDirectory},
  };
  for (const Case& c : cases) {
    TempEnv env;
    const QString cloud = env.Path("cloud");
    Computer a(env.Path("a/data"), cloud), b(env.Path("b/data"), cloud);
    a.AddGame("Alfa", "a.exe", env.Path("a/saves"));
    b.AddGame("Alfa", "a.exe", env.Path("b/saves"));
    TempEnv::WriteFile(env.Path("b/saves/slot.sav"), "B's");
    b.State.GameList[0].LastSave = At(2024, 1, 15, 9, 0);

    // A saves twice; the later archive is then damaged on its way to B.
    TempEnv::WriteFile(env.Path("a/saves/slot.sav"), "level 7");
    SetClockForTesting([] { return At(2024, 1, 15, 10, 0); });
    BackupGame(a.State, 0);
    TempEnv::WriteFile(env.Path("a/saves/slot.sav"), "level 8");
    SetClockForTesting([] { return At(2024, 1, 15, 11, 0); });
    BackupGame(a.State, 0);
    SetClockForTesting({});
    const QString damaged = "SVA-a.exe(2401151100).zip";
    const QString whole = "SVA-a.exe(2401151000).zip";
    ASSERT_TRUE(QFile::exists(cloud + u'/' + damaged)) << c.what;
    QFile file(cloud + u'/' + damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << c.what;
    const QByteArray spoilt = c.spoil(file.readAll());
    file.resize(0);
    file.seek(0);
    file.write(spoilt);
    file.close();

    // What a listing would say already looks past it.
    FileCloudArchives(b.State, ListCloudArchives(cloud));
    const RCloudState state = JudgeCloudState(b.State, 0);
    EXPECT_EQ(state.Archive, At(2024, 1, 15, 10, 0)) << c.what;

    ScriptedPrompts yes;
    yes.answer = [](const QString&, const QString&) { return true; };
    yes.choose = [](const QString&, const QStringList&) { return 1; };  // take the other's save
    for (int sweep = 0; sweep < 3; ++sweep) CheckCloudFolder(b.State, yes);
    ASSERT_EQ(yes.asked.size(), 1) << c.what;
    EXPECT_EQ(TempEnv::ReadFile(env.Path("b/saves/slot.sav")), "level 7") << c.what;
    ASSERT_EQ(yes.messages.size(), 1) << c.what << ": " << yes.messages.join(" | ").toStdString();
    EXPECT_TRUE(yes.messages[0].contains(damaged) && yes.messages[0].contains("dañados"))
        << yes.messages[0].toStdString();
    EXPECT_FALSE(yes.messages[0].contains(whole)) << c.what;
    // Offered by hand (a listing, the command line), it is refused before any question.
    const qint32 index = qint32(b.State.GameList[0].Backups.indexOf(At(2024, 1, 15, 11, 0)));
    ASSERT_GE(index, 0) << c.what;
    ScriptedPrompts asked;
    asked.answer = [](const QString&, const QString&) { return true; };
    EXPECT_THROW(RestoreGame(b.State, asked, 0, index), EFileError) << c.what;
    EXPECT_TRUE(asked.asked.isEmpty()) << c.what;
  }
}
