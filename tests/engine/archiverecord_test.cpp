// The record an archive carries in its ZIP comment: written by every backup, read back
// defensively, and never a file of the save folder.
#include "engine/archiverecord.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTimeZone>

#include "engine/backup.h"
#include "engine/enginetestsupport.h"
#include "engine/zip/zipreader.h"

namespace {
RArchiveRecord Sample() {
  RArchiveRecord r;
  r.Id = QString(32, u'1');
  r.Computer = "pc-a-0badc0de";
  r.Time = QDateTime(QDate(2026, 12, 15), QTime(13, 19, 12), QTimeZone::utc());
  r.Digest = QString(64, u'd');
  r.Lineage = {QString(32, u'2'), QString(32, u'3')};
  return r;
}
}  // namespace

TEST(ArchiveRecord, ARecordReadsBackAsWrittenAndAnythingDamagedOrHostileIsNoRecord) {
  const QByteArray good = FormatArchiveRecord(Sample());
  const auto back = ParseArchiveRecord(good);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Id, Sample().Id);
  EXPECT_EQ(back->Computer, Sample().Computer);
  EXPECT_EQ(back->Time, Sample().Time);
  EXPECT_EQ(back->Lineage, Sample().Lineage);
  EXPECT_TRUE(back->DescendsFrom(QString(32, u'3')));
  EXPECT_FALSE(back->DescendsFrom(QString(32, u'4')));
  EXPECT_TRUE(ParseArchiveRecord(good + "later-key: something\n"));  // a later version's key

  const QByteArray id1(32, '1'), id2(32, '2');
  const struct {
    const char* why;
    QByteArray text;
  } bad[] = {
      {"empty", ""},
      {"no first line", good.mid(good.indexOf('\n') + 1)},
      {"truncated", good.left(good.size() / 2)},
      {"wrong id", QByteArray(good).replace("id: " + id1, "id: 1234")},
      {"upper-case id", QByteArray(good).replace("id: " + id1, "id: " + QByteArray(32, 'A'))},
      {"its own ancestor", QByteArray(good).replace("parent: " + id2, "parent: " + id1)},
      {"a loop in the ancestry", QByteArray(good).replace(QByteArray(32, '3'), id2)},
      {"ancestors without a parent", QByteArray(good).replace("parent: " + id2 + "\n", "")},
      {"a key twice", good + "id: " + id1 + "\n"},
      {"bad time", QByteArray(good).replace("2026-12-15T13:19:12Z", "2026-13-45T99:19:12Z")},
      {"bad digest", QByteArray(good).replace(QByteArray(64, 'd'), "xyz")},
      {"invalid UTF-8", QByteArray(good).replace("pc-a", "pc\xff\xfe")},
      {"64 KiB of text", good + QByteArray(64 * 1024, 'x')},
      {"too long a lineage", QByteArray(good).replace(
           "ancestors: " + QByteArray(32, '3'),
           "ancestors: " + [] {
             QByteArrayList ids;
             for (int i = 0; i < 80; ++i) ids << QByteArray::number(0x10000000 + i, 16).repeated(4);
             return ids.join(' ');
           }())},
  };
  for (const auto& b : bad) EXPECT_FALSE(ParseArchiveRecord(b.text)) << b.why;
}

TEST(ArchiveRecord, ABackupWritesItsRecordAsTheArchiveCommentNotAsAnEntry) {
  TempEnv env;
  SetClockForTesting([] { return At(2026, 12, 15, 13, 19, 12); });
  Computer pc(env.Path("data"), env.Path("cloud"));
  pc.State.ComputerTag = "pc-a";
  pc.AddGame("Game", "game.exe", env.Path("saves"));
  TempEnv::WriteFile(env.Path("saves/slot.sav"), "level 3");
  BackupGame(pc.State, 0);
  const QString archive = env.Path("cloud/SVA-game.exe(2612151319).zip");
  const auto first = ReadArchiveRecord(archive);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Computer, "pc-a");
  EXPECT_TRUE(first->Lineage.isEmpty());
  EXPECT_EQ(first->Digest, ArchiveDigest(archive));  // the digest of what the archive holds
  EXPECT_EQ(pc.State.GameList[0].LastArchiveId, first->Id);
  EXPECT_EQ(ListArchive(archive).size(), 1);

  QProcess unzip;
  unzip.start("unzip", {"-z", archive});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  EXPECT_TRUE(unzip.readAllStandardOutput().contains("id: " + first->Id.toLatin1()));
  EXPECT_EQ(QProcess::execute("unzip", {"-tqq", archive}), 0);

  // The next backup descends from the first.
  SetClockForTesting([] { return At(2026, 12, 15, 13, 40); });
  TempEnv::WriteFile(env.Path("saves/slot.sav"), "level 4");
  BackupGame(pc.State, 0);
  SetClockForTesting({});
  const auto second = ReadArchiveRecord(env.Path("cloud/SVA-game.exe(2612151340).zip"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Lineage, QStringList{first->Id});
  EXPECT_NE(second->Digest, first->Digest);
}
