// A restore writes a folder of many files folder by folder on every core, each file created with
// its final permissions where the creation mask allows: every file still gets its contents, its
// modification time and its permissions, and a failure half-way leaves the save folder as it was.
#include "engine/zip/extractpipeline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include "common/errors.h"
#include "engine/enginetestsupport.h"
#include "engine/foldercontents.h"
#include "engine/zip/zipreader.h"
#include "engine/zip/zipwriter.h"
#include "platform/rawfiles.h"
#include "support/tempenv.h"
#include "ziptools.h"

namespace {

const QDateTime kWhen(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::LocalTime);

quint32 ModeOf(const QString& path) {
  platform::NodeInfo info;
  std::string error;
  EXPECT_TRUE(platform::Inspect(QFile::encodeName(path).toStdString(), false, info, error)) << error;
  return info.mode;
}

TEST(ExtractPipelineTest, ContentsTimesAndModesWhateverTheCreationMask) {
  // A folder's files apart from one another in the archive, as other tools may list them.
  struct File {
    const char* name;
    quint32 mode;
    int ageDays;
  } files[] = {{"a/x.sav", 0644, 0}, {"b/y.sav", 0600, 1}, {"a/z.sav", 0755, 2},
               {"a/c/w.sav", 0444, 3}, {"top.sav", 0640, 4}, {"b/v.sav", 0400, 5}};
  const mode_t masks[] = {022, 077, 0};
  for (const mode_t mask : masks) {
    SCOPED_TRACE(mask);
    TempEnv env;
    const QString src = env.Path("src");
    QList<ZipSource> sources;
    for (const File& f : files) {
      const QString path = src + '/' + f.name;
      WriteTree(src, {{f.name, TextBytes(300 + f.ageDays)}}, kWhen.addDays(-f.ageDays));
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), f.mode), 0);
      sources.append(ZipSource(QString(f.name), path));
    }
    const QString archive = env.Path("a.zip");
    WriteArchive(archive, sources);

    const mode_t before = ::umask(mask);
    auto restoreMask = qScopeGuard([&] { ::umask(before); });
    const QString out = env.Path("out");
    ExtractAll(archive, out, {2});
    restoreMask.dismiss();
    ::umask(before);

    EXPECT_EQ(ReadTree(out), ReadTree(src));
    for (const File& f : files) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(ModeOf(out + '/' + f.name), f.mode);
      EXPECT_EQ(ModifiedTime(out + '/' + f.name), kWhen.addDays(-f.ageDays));
    }
  }
}

TEST(ExtractPipelineTest, AFileThatCannotBeMadeHalfWayLeavesTheFolderAsItWasAndIsNamed) {
  TempEnv env;
  const QString save = env.Path("save");
  WriteTree(save, {{"old/slot.sav", "old save"}, {"keep.txt", "old text"}}, kWhen);
  const QMap<QString, QByteArray> before = SnapshotFolder(save);
  // Hundreds of files in a few folders, and in the middle one whose data is damaged. (A name no
  // file system takes is refused before anything is written.)
  const QString broken = "d2/broken.sav";
  QList<TestZipEntry> entries;
  for (int i = 0; i < 400; ++i) {
    entries.append({QString("d%1/f%2.sav").arg(i % 4).arg(i), TextBytes(50 + i)});
    if (i == 200) entries.append({broken, "lost", 0, 0, true});
  }
  const QString archive = env.Path("a.zip");
  TempEnv::WriteFile(archive, MakeZip(entries));
  try {
    (void)ReplaceFolderContents(save, archive, LinkRules());
    ADD_FAILURE() << "no error";
  } catch (const EFileError& e) {
    EXPECT_TRUE(e.Text().contains(broken)) << e.what();
  }
  EXPECT_EQ(SnapshotFolder(save), before);
  EXPECT_EQ(LeftoversBeside(save), QStringList());
}

}  // namespace
