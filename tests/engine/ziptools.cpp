#include "ziptools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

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
    out.append(QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? rel + QLatin1Char('/') : rel);
  }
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
