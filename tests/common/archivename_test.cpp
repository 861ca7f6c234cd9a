#include "common/archivename.h"

#include <gtest/gtest.h>

namespace {
TDateTime At(int y, int mo, int d, int h, int mi, int s = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, 0});
}
}  // namespace

TEST(BackupFileName, IsPrefixProcessStampAndExtensionWithSecondsDropped) {
  EXPECT_EQ(BackupFileName("game.exe", At(2024, 1, 15, 12, 30)), "SVA-game.exe(2401151230).zip");
  EXPECT_EQ(BackupFileName("game.exe", At(2024, 1, 15, 12, 30, 59)), "SVA-game.exe(2401151230).zip");
  EXPECT_EQ(BackupFileName("Game.EXE", At(2009, 3, 4, 5, 6)), "SVA-Game.EXE(0903040506).zip");
}

TEST(ReadBackupFileName, GivesBackAnyProcessNameAndTheMinute) {
  const QString names[] = {"game.exe", "my-game(2).exe",        "2401151230", "a(b)c-d).exe", "Jeu été.exe",
                           "",         "SVA-x(2401151230).zip", "ゲーム.exe"};
  const TDateTime times[] = {At(2024, 1, 15, 12, 30), At(2000, 2, 29, 0, 0), At(2099, 12, 31, 23, 59)};
  for (const QString& name : names) {
    for (TDateTime t : times) {
      const auto read = ReadBackupFileName(BackupFileName(name, t));
      ASSERT_TRUE(read.has_value()) << name.toStdString();
      EXPECT_EQ(read->NamePart, name);
      EXPECT_DOUBLE_EQ(read->DateTime, t);
    }
  }
}

TEST(ReadBackupFileName, TakesTwoDigitYearsAsThisCentury) {
  EXPECT_DOUBLE_EQ(ReadBackupFileName("SVA-g(9912312359).zip")->DateTime, At(2099, 12, 31, 23, 59));
  EXPECT_DOUBLE_EQ(ReadBackupFileName("sva-g(0001010000).ZIP")->DateTime, At(2000, 1, 1, 0, 0));
}

TEST(ReadBackupFileName, RefusesNamesItCannotHaveWritten) {
  const char* names[] = {
      // sync clients' conflict copies and duplicates of a real archive
      "SVA-game.exe(2401151230) (Ana's conflicted copy 2024-01-15).zip",
      "SVA-game.exe(2401151230).sync-conflict-20240115-123000-ABCDEFG.zip",
      "SVA-game.exe(2401151230) (conflicted copy 2024-01-15 123000).zip", "SVA-game.exe(2401151230) (1).zip",
      // truncated or too short
      "SVA-.zip", "SVA-(240115123).zip", "SVA-game.exe(240115123).zip",
      // not digits, not ASCII digits, brackets missing
      "SVA-game.exe(24011512ab).zip", "SVA-game.exe(2401151 30).zip", "SVA-game.exe(٢٤٠١١٥١٢٣٠).zip",
      "SVA-game.exe[2401151230].zip", "SVA-game.exe-2401151230-.zip",
      // fields out of range
      "SVA-g(2413151230).zip", "SVA-g(2400151230).zip", "SVA-g(2402301230).zip", "SVA-g(2302291230).zip",
      "SVA-g(2401152430).zip", "SVA-g(2401151260).zip", "SVA-g(2401000000).zip",
      // not the mask at all
      "game.exe(2401151230).zip", "SVA-game.exe(2401151230).7z"};
  for (const char* name : names)
    EXPECT_FALSE(ReadBackupFileName(QString::fromUtf8(name)).has_value()) << name;
}

TEST(MatchesBackupMask, IgnoresLetterCaseOnly) {
  EXPECT_TRUE(MatchesBackupMask("SVA-x.zip"));
  EXPECT_TRUE(MatchesBackupMask("sva-anything at all.ZiP"));
  EXPECT_TRUE(MatchesBackupMask("SVA-.zip"));
  EXPECT_FALSE(MatchesBackupMask("SVA.zip"));
  EXPECT_FALSE(MatchesBackupMask(".SVA-x.zip"));
  EXPECT_FALSE(MatchesBackupMask("SVA-x.zip.tmp.drivedownload"));
  EXPECT_FALSE(MatchesBackupMask("xSVA-x.zip"));
}

TEST(ArchiveName, SyncClientCopiesReadAsTheArchiveTheyCopyAndNothingElseDoes) {
  const QString base = "SVA-clash.exe(2612151319)";
  const TDateTime stamp = EncodeDateTime({2026, 12, 15, 13, 19});
  for (const QString& mark : {QString(".sync-conflict-20261215-131912-ABCDEFG"),
                              QString(" (Ana's conflicted copy 2026-12-15)"), QString(" (conflicted copy 2026-12-15)"),
                              QString(" (conflicted copy 2026-12-15 131912)"), QString(" (1)"), QString(" (12)")}) {
    const auto copy = ReadSyncCopyName(base + mark + ".zip");
    ASSERT_TRUE(copy) << mark.toStdString();
    EXPECT_EQ(copy->CopiedName, base + ".zip");
    EXPECT_EQ(copy->Backup.NamePart, "clash.exe");
    EXPECT_EQ(copy->Backup.DateTime, stamp);
  }
  for (const QString& name :
       {base + ".zip",                                       // the archive itself
        base + ".sync-conflict-20261215-131912.zip",         // no device
        base + " (copy).zip", base + " (1234).zip",          // not a client's mark
        QString("SVA-clash.exe(26121513).sync-conflict-20261215-131912-ABCDEFG.zip"),  // short stamp
        QString(".syncthing.") + base + ".zip.tmp", base + ".zip.tmp.drivedownload"})
    EXPECT_FALSE(ReadSyncCopyName(name)) << name.toStdString();
}
