/*
 * Lets the archive tests make and inspect files without the zip code under test: it runs outside
 * programs, writes file trees with a chosen time, and reads trees back as maps or sorted lists
 * that compare with ==. Most helpers work with QString paths; WriteRawFile and ReadRawTree go
 * through the platform functions with paths as bytes, for names that are not valid text. The data
 * makers give the same bytes on every run.
 */
#include "ziptools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include "platform/rawfiles.h"
#include "support/tempenv.h"

ToolRun RunTool(const QString& program, const QStringList& args, const QString& folder) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  if (!folder.isEmpty()) p.setWorkingDirectory(folder);
  p.start(program, args);
  if (!p.waitForStarted(10000)) return {-1, p.errorString()};
  p.waitForFinished(120000);
  ToolRun run;
  run.output = QString::fromUtf8(p.readAll());
  // A program that crashed has no meaningful exit code, so it counts as -1, like one that did not
  // start.
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return run;
}

ToolRun RunPython(const QString& script, const QStringList& args) {
  return RunTool(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
}

void WriteTree(const QString& root, const QMap<QString, QByteArray>& files, const QDateTime& when) {
  for (auto it = files.begin(); it != files.end(); ++it) {
    QString path = root + QLatin1Char('/') + it.key();
    TempEnv::WriteFile(path, it.value());
    // The time is set after the contents, since writing would move it again. ReadWrite opens the
    // file without emptying it, as WriteOnly would.
    QFile f(path);
    if (f.open(QIODevice::ReadWrite)) f.setFileTime(when, QFileDevice::FileModificationTime);
  }
}

QMap<QString, QByteArray> ReadTree(const QString& root) {
  QMap<QString, QByteArray> out;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QString path = it.next();
    out.insert(QDir(root).relativeFilePath(path), TempEnv::ReadFile(path));
  }
  return out;
}

QStringList ListTree(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QString path = it.next();
    QString rel = QDir(root).relativeFilePath(path);
    // A link to a folder gets no "/", so it cannot pass for a real folder in an expected list.
    out.append(QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? rel + QLatin1Char('/') : rel);
  }
  // The iterator promises no order, and callers compare with fixed lists.
  out.sort();
  return out;
}

QDateTime ModifiedTime(const QString& path) { return QFileInfo(path).lastModified(); }

QByteArray RandomBytes(qsizetype size, quint32 seed) {
  QRandomGenerator rng(seed);
  QByteArray data(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) data[i] = char(rng.generate() & 0xff);
  return data;
}

QByteArray TextBytes(qsizetype size) {
  QByteArray data;
  for (int i = 0; data.size() < size; ++i)
    data +=
        QByteArray("slot ") + QByteArray::number(i % 97) + " gold=" + QByteArray::number(i * 7 % 1000) + "\n";
  data.truncate(size);
  return data;
}

void WriteRawFile(const QByteArray& path, const QByteArray& data) {
  std::string error;
  // Starts at 1 to pass over the root's slash: for "/a/b/c" it visits "/a" and "/a/b", parents
  // first.
  for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
    platform::NodeInfo info;
    platform::Inspect(path.left(slash).toStdString(), true, info, error);
    if (info.type == platform::NodeType::Missing) platform::MakeFolder(path.left(slash).toStdString(), error);
  }
  platform::RemoveFile(path.toStdString(), error);
  const int fd = platform::CreateNewFile(path.toStdString(), 0644, error);
  if (fd < 0 || !platform::WriteAll(fd, data.constData(), data.size(), error) || !platform::Close(fd, error))
    qFatal("cannot write %s: %s", path.constData(), error.c_str());
}

namespace {
// Walks down recursively, with prefix growing by "name/" at each level so that keys are relative
// to the root. A folder that cannot be listed adds nothing, and entries that are neither folder
// nor file are left out.
void ReadRawFolder(const QByteArray& folder, const QByteArray& prefix, QMap<QByteArray, QByteArray>& out) {
  std::vector<std::string> names;
  std::string error;
  if (!platform::ListNames(folder.toStdString(), names, error)) return;
  for (const std::string& n : names) {
    const QByteArray path = folder + '/' + QByteArray::fromStdString(n);
    platform::NodeInfo info;
    platform::Inspect(path.toStdString(), false, info, error);
    if (info.type == platform::NodeType::Folder) {
      ReadRawFolder(path, prefix + QByteArray::fromStdString(n) + '/', out);
    } else if (info.type == platform::NodeType::File) {
      QFile file;
      const int fd = platform::OpenForReading(path.toStdString(), error);
      // Opened from a descriptor, so the name never passes through QString; AutoCloseHandle makes
      // the QFile close it.
      file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
      out.insert(prefix + QByteArray::fromStdString(n), file.readAll());
    }
  }
}
}  // namespace

QMap<QByteArray, QByteArray> ReadRawTree(const QByteArray& root) {
  QMap<QByteArray, QByteArray> out;
  ReadRawFolder(root, QByteArray(), out);
  return out;
}
