/*
 * Supplies the engine tests with fixtures and with ways to measure what the engine did. Yes/no
 * questions are recorded before they are answered, so a test can check them whatever the answer
 * was. A folder's state becomes a map that two calls can be compared by, and archives are built
 * byte by byte, which lets a test make one chosen field wrong.
 */
#include "engine/enginetestsupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

bool ScriptedPrompts::AskYesNo(const QString& caption, const QString& text) {
  asked.append({caption, text});
  return answer ? answer(caption, text) : false;
}

bool ScriptedPrompts::AskYesNoDefaultNo(const QString& caption, const QString& text) {
  asked.append({caption, text, true});
  return answer ? answer(caption, text) : false;
}

QMap<QString, QByteArray> SnapshotFolder(const QString& folder) {
  QMap<QString, QByteArray> snap;
  const QDir root(folder);
  // System also lists fifos and links whose target is gone. Links to folders are listed but not
  // entered.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo fi = it.nextFileInfo();
    const QString rel = root.relativeFilePath(fi.filePath());
    const QByteArray mode = QByteArray::number(int(fi.permissions()), 16);
    // Links come first because isDir and isFile answer for the target: a link to a folder would be
    // recorded as a folder.
    if (fi.isSymLink()) {
      snap.insert(rel, "link " + fi.symLinkTarget().toUtf8());
    } else if (fi.isDir()) {
      // Folders get no time: a temporary file created and removed inside one leaves the snapshot
      // equal.
      snap.insert(rel, "dir " + mode);
    } else if (!fi.isFile()) {
      snap.insert(rel, "special " + mode);  // a fifo: opening it would wait for a writer
    } else {
      QFile f(fi.filePath());
      f.open(QIODevice::ReadOnly);
      snap.insert(rel, "file " + mode + " " + QByteArray::number(fi.lastModified().toMSecsSinceEpoch()) +
                           "\n" + f.readAll());
    }
  }
  return snap;
}

namespace {
quint32 crc32Of(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (char ch : data) {
    crc ^= quint8(ch);
    // The factor is all ones when the low bit is set and zero otherwise, which applies the
    // polynomial without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put16(QByteArray& out, quint16 v) {
  out.append(char(v & 0xFF));
  out.append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
  put16(out, quint16(v & 0xFFFF));
  put16(out, quint16(v >> 16));
}
}  // namespace

QByteArray MakeZip(const QList<TestZipEntry>& entries) {
  QByteArray out, central;
  for (const TestZipEntry& e : entries) {
    const QByteArray name = e.rawName.isEmpty() ? e.name.toUtf8() : e.rawName;
    // XOR with a non-zero constant always changes the value, so the bad CRC cannot match by
    // chance. Both headers carry the same wrong value.
    const quint32 crc = crc32Of(e.data) ^ (e.badCrc ? 0x5A5A5A5Au : 0u);
    // Taken before the local header is appended, since the central record must point at that
    // header's first byte.
    const quint32 offset = quint32(out.size());
    const quint16 flags = quint16(e.flags | (e.utf8 ? 0x0800 : 0));
    // local header
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, flags);
    put16(out, e.method);
    put16(out, 0x6000);  // 12:00
    put16(out, 0x5821);  // 2024-01-01
    put32(out, crc);
    put32(out, quint32(e.data.size()));
    put32(out, quint32(e.data.size()));
    put16(out, quint16(name.size()));
    put16(out, 0);
    out += name;
    out += e.data;
    // central directory record
    put32(central, 0x02014b50);
    put16(central, e.madeBy);
    put16(central, 20);
    put16(central, flags);
    put16(central, e.method);
    put16(central, 0x6000);
    put16(central, 0x5821);
    put32(central, crc);
    put32(central, quint32(e.data.size()));
    put32(central, quint32(e.data.size()));
    put16(central, quint16(name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    // Unix modes sit in the upper 16 bits, and only for host 3: 0x031E >> 8 is 3, and 0100644
    // becomes 0x81A40000.
    put32(central, (e.madeBy >> 8) == 3 ? e.unixMode << 16 : 0u);
    put32(central, offset);
    central += name;
  }
  const quint32 centralOffset = quint32(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, quint16(entries.size()));
  put16(out, quint16(entries.size()));
  put32(out, quint32(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

QStringList LeftoversBeside(const QString& folder) {
  const QFileInfo fi(folder);
  return QDir(fi.absolutePath()).entryList({".sorvane-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

Computer::Computer(const QString& dataFolder, const QString& cloudFolder) {
  State.Config.DataFolder = dataFolder;
  State.Config.CloudFolder = cloudFolder;
  QDir().mkpath(cloudFolder);
}

RGameList& Computer::AddGame(const QString& name, const QString& process, const QString& saveFolder) {
  RGameList game;
  game.Name = name;
  game.Process = process;
  game.SaveFolder = saveFolder;
  State.GameList.append(game);
  // The reference holds only until the list next changes: another AddGame may move the games in
  // memory.
  return State.GameList.last();
}

TDateTime At(int y, int mo, int d, int h, int mi, int s) { return EncodeDateTime({y, mo, d, h, mi, s, 0}); }
