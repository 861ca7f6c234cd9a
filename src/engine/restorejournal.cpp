#include "engine/restorejournal.h"

#include <QFile>

#include "platform/durablefile.h"
#include "platform/rawfiles.h"

namespace {

constexpr char kHeader[] = "SorvaneRestoreJournal 1";
constexpr char kEnd[] = "end";

void Put(QByteArray& out, const char* key, const QByteArray& value) {
  out += key;
  out += ' ';
  out += value.toHex();  // paths are bytes: hex keeps every one of them, blanks and line breaks too
  out += '\n';
}

}  // namespace

bool WriteJournal(const RestoreJournal& j, QString& error) {
  QByteArray text = QByteArray(kHeader) + '\n';
  Put(text, "folder", j.folder);
  Put(text, "mode", j.mode == RestoreJournal::Mode::Exchange ? "exchange" : "moves");
  const char* phases[] = {"graft", "out", "in", "back"};
  Put(text, "phase", phases[int(j.phase)]);
  Put(text, "newid", QByteArray::number(j.newDevice) + ':' + QByteArray::number(j.newInode));
  for (const QByteArray& p : j.kept) Put(text, "kept", p);
  for (const QByteArray& n : j.oldNames) Put(text, "old", n);
  for (const QByteArray& n : j.newNames) Put(text, "new", n);
  if (!j.group.isEmpty()) Put(text, "group", j.group);
  for (const QByteArray& w : j.parts) Put(text, "part", w);
  if (j.committed) Put(text, "committed", "yes");
  if (j.record.IsSet()) {
    Put(text, "process", j.record.process.toUtf8());
    Put(text, "archive", j.record.archive.toUtf8());
    Put(text, "time", QByteArray::number(j.record.time, 'g', 17));
  }
  text += kEnd;
  text += '\n';

  std::string why;
  const std::string temp = (j.work + "/journal.tmp").toStdString();
  platform::RemoveFile(temp, why);
  int fd = platform::CreateNewFile(temp, 0600, why);
  bool ok = fd >= 0 && platform::WriteAll(fd, text.constData(), text.size(), why);
  if (fd >= 0) ok = platform::Close(fd, why) && ok;
  ok = ok && platform::CommitFile(temp, j.File().toStdString(), why);
  if (!ok) {
    error = QString::fromLocal8Bit(why.c_str());
    std::string ignored;
    platform::RemoveFile(temp, ignored);
  }
  return ok;
}

bool ReadJournal(const QByteArray& work, RestoreJournal& j) {
  QFile file(QFile::decodeName(work + "/journal"));
  std::string error;
  int fd = platform::OpenForReading((work + "/journal").toStdString(), error);
  if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0) platform::Close(fd, error);
    return false;
  }
  const QList<QByteArray> lines = file.readAll().split('\n');
  if (lines.size() < 3 || lines.first() != kHeader) return false;
  j = RestoreJournal{};
  j.work = work;
  bool ended = false;
  for (qsizetype i = 1; i < lines.size() && !ended; ++i) {
    const QByteArray& line = lines[i];
    if (line == kEnd) {
      ended = true;
      break;
    }
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0) return false;
    const QByteArray key = line.left(blank), value = QByteArray::fromHex(line.mid(blank + 1));
    if (key == "folder") {
      j.folder = value;
    } else if (key == "mode") {
      j.mode = value == "moves" ? RestoreJournal::Mode::Moves : RestoreJournal::Mode::Exchange;
    } else if (key == "phase") {
      j.phase = value == "out"    ? RestoreJournal::Phase::Out
                : value == "in"   ? RestoreJournal::Phase::In
                : value == "back" ? RestoreJournal::Phase::Back
                                  : RestoreJournal::Phase::Graft;
    } else if (key == "newid") {
      const QList<QByteArray> parts = value.split(':');
      if (parts.size() != 2) return false;
      j.newDevice = parts[0].toULongLong();
      j.newInode = parts[1].toULongLong();
    } else if (key == "kept") {
      j.kept.append(value);
    } else if (key == "old") {
      j.oldNames.append(value);
    } else if (key == "new") {
      j.newNames.append(value);
    } else if (key == "group") {
      j.group = value;
    } else if (key == "part") {
      j.parts.append(value);
    } else if (key == "committed") {
      j.committed = value == "yes";
    } else if (key == "process") {
      j.record.process = QString::fromUtf8(value);
    } else if (key == "archive") {
      j.record.archive = QString::fromUtf8(value);
    } else if (key == "time") {
      j.record.time = value.toDouble();
    }
  }
  return ended && !j.folder.isEmpty();
}
