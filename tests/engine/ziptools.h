#pragma once
// Helpers for the archive tests: external tools (Info-ZIP, Python's zipfile, 7-Zip) run as real
// processes, and small file trees with known times.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

struct ToolRun {
  int exitCode = -1;
  QString output;  // stdout and stderr together
};

// Runs program with args in folder (no shell); a program that does not start gives exitCode -1.
ToolRun RunTool(const QString& program, const QStringList& args, const QString& folder = QString());

// Runs a Python 3 script; arguments are available as sys.argv[1:].
ToolRun RunPython(const QString& script, const QStringList& args = {});

// Writes each file (relative path -> contents) below root and gives it the modification time
// `when` (whole, even seconds so that even DOS times hold it exactly).
void WriteTree(const QString& root, const QMap<QString, QByteArray>& files, const QDateTime& when);

// Every regular file below root (relative path -> contents), hidden ones included.
QMap<QString, QByteArray> ReadTree(const QString& root);

// Every entry below root (files and folders, "/" after folders), to see that nothing else appeared.
QStringList ListTree(const QString& root);

QDateTime ModifiedTime(const QString& path);

// Files under names that need not be text: paths as their exact bytes (folders made as needed).
void WriteRawFile(const QByteArray& path, const QByteArray& data);
// Every regular file below root (relative path as bytes -> contents), hidden ones included.
QMap<QByteArray, QByteArray> ReadRawTree(const QByteArray& root);

QByteArray RandomBytes(qsizetype size, quint32 seed);
QByteArray TextBytes(qsizetype size);
