// Which entries a restore would have to leave out: names that clash only in letter case where the
// save folder does not tell case apart, names too deep or too long for a file system, and files
// where another entry needs a folder, found by order rather than by sets of every parent.
#include "engine/droppedentries.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "engine/zip/zipformat.h"

namespace {

ZipEntry Entry(const QByteArray& name) {
  ZipEntry e;
  e.fileName = name;
  e.name = QString::fromUtf8(name);
  e.versionMadeBy = 0x031E;  // Unix
  e.externalAttributes = (name.endsWith('/') ? 040755u : 0100644u) << 16;
  return e;
}

QList<ZipEntry> Entries(const QList<QByteArray>& names) {
  QList<ZipEntry> entries;
  for (const QByteArray& n : names) entries.append(Entry(n));
  return entries;
}

QStringList Names(const QList<QByteArray>& names) {
  QStringList list;
  for (const QByteArray& n : names) list.append(QString::fromUtf8(n));
  return list;
}

TEST(DroppedEntriesTest, NamesThatDifferOnlyInCaseAreListedWhereTheTargetIgnoresCase) {
  const struct Case {
    const char* what;
    QList<QByteArray> names;
    QList<QByteArray> clash;  // listed where case is ignored, in archive order
  } cases[] = {
      {"two files", {"Save.dat", "other.dat", "save.dat"}, {"Save.dat", "save.dat"}},
      {"two folders on the way", {"Slot/a.dat", "slot/b.dat"}, {"Slot/a.dat", "slot/b.dat"}},
      {"a folder entry and a folder on a way", {"Slot/", "x/y", "SLOT/a.dat"}, {"Slot/", "SLOT/a.dat"}},
      {"deep down", {"a/b/c/D/e.dat", "a/b/c/d/f.dat", "a/b/c/e.dat"}, {"a/b/c/D/e.dat", "a/b/c/d/f.dat"}},
      {"letters beyond ASCII", {"ÄRGER.sav", "ärger.sav"}, {"ÄRGER.sav", "ärger.sav"}},
      // Folded order puts "ab!" between the two, and each pair of neighbours still shows it.
      {"with another name between them", {"Ab/1", "ab!", "aB/2"}, {"Ab/1", "aB/2"}},
      {"names that only look alike", {"save.dat", "save.dat.bak", "save/x", "sav", "Ä.sav", "A.sav"}, {}},
      {"bytes that are not text", {QByteArray("\xff.sav"), QByteArray("\xfe.sav")}, {}},
  };
  for (const Case& c : cases) {
    const QList<ZipEntry> entries = Entries(c.names);
    EXPECT_EQ(DroppedEntries(entries, {0, true}), Names(c.clash)) << c.what;
    EXPECT_EQ(DroppedEntries(entries, {0, false}), QStringList()) << c.what;
  }
  // The same name twice is a repeated name, not a clash of case: only the earlier goes.
  EXPECT_EQ(DroppedEntries(Entries({"Save.dat", "Save.dat"}), {0, true}), Names({"Save.dat"}));
}

TEST(DroppedEntriesTest, NamesTooDeepOrTooLongForAFileSystemAreListed) {
  const QByteArray name255(255, 'n');
  const auto deep = [](int folders, const QByteArray& last) {
    return QByteArray("d/").repeated(folders) + last;
  };
  // A path of whole 99-byte names and one last name of the length that fills it.
  const auto wide = [](qsizetype length) {
    QByteArray path;
    while (length - path.size() > 100) path += QByteArray(99, 'w') + '/';
    return path + QByteArray(length - path.size(), 'f');
  };
  const qsizetype folder = 100;
  const qsizetype room = 4095 - folder - 1 - kWorkFolderRoom;  // the longest path a restore takes
  const struct Case {
    QByteArray name;
    bool dropped;
  } cases[] = {
      {deep(kMaxEntryFolders, "f.sav"), false},
      {deep(kMaxEntryFolders + 1, "f.sav"), true},
      {deep(kMaxEntryFolders, ""), false},
      {deep(kMaxEntryFolders + 1, ""), true},
      {deep(30000, "f.sav"), true},
      {"a/" + name255, false},
      {"a/" + name255 + 'n', true},
      {name255 + "n/a", true},
      {wide(room), false},
      {wide(room + 1), true},
  };
  for (const Case& c : cases) {
    const QStringList dropped = DroppedEntries(Entries({c.name, "ok.sav"}), {folder, false});
    EXPECT_EQ(dropped.size(), c.dropped ? 1 : 0)
        << c.name.size() << " bytes, " << c.name.count('/') << " slashes";
    // A long name is shown by its start and end.
    if (!dropped.isEmpty()) {
      EXPECT_LE(dropped[0].size(), 210);
    }
  }
}

TEST(DroppedEntriesTest, AFileWhereAnotherEntryNeedsAFolderIsListedWhateverSortsBetweenThem) {
  const struct Case {
    QList<QByteArray> names;
    QList<QByteArray> dropped;
  } cases[] = {
      {{"a", "a!x", "a b", "a/b"}, {"a"}}, {{"a/b", "a!x", "a"}, {"a"}},   {{"a", "a!x", "a.b/c"}, {}},
      {{"x/a", "x/a/"}, {"x/a"}},          {{"a", "a", "a/"}, {"a", "a"}}, {{"a/b/c", "a/b"}, {"a/b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DroppedEntries(Entries(c.names)), Names(c.dropped)) << c.names.join(' ').toStdString();
}

}  // namespace
