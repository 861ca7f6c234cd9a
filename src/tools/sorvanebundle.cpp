// Makes a self-contained SorvaneSetup: the installer with the files it installs appended as a
// ZIP archive, so that it needs nothing beside it (an update downloads it alone).
//
//   sorvane-bundle OUTPUT SETUP [FILE | FOLDER]...
//
// Packs SETUP, every FILE under its own name and the files directly inside every FOLDER (the
// installer copies no subfolders) under "FOLDER/name", and writes SETUP with that archive
// appended to OUTPUT, executable. Exit status 0 on success, 1 on an error, 2 on wrong usage.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <iostream>

#include "common/errors.h"
#include "engine/zip/appendedarchive.h"
#include "engine/zip/zipwriter.h"

namespace {

int Fail(const QString& message, int status = 1) {
  std::cerr << "sorvane-bundle: " << message.toStdString() << "\n";
  return status;
}

// The archive's entries: each path as its own name, a folder's files below the folder's name.
QList<ZipSource> Entries(const QStringList& paths) {
  QList<ZipSource> entries;
  QSet<QString> names;
  const auto add = [&](const QString& name, const QString& path) {
    if (names.contains(name)) throw EFileError(QStringLiteral("\"%1\" is given twice").arg(name));
    names.insert(name);
    entries.append(ZipSource(name, path));
  };
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isFile()) {
      add(info.fileName(), path);
    } else if (info.isDir()) {
      const QDir folder(path);
      for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        add(info.fileName() + "/" + file.fileName(), file.filePath());
    } else {
      throw EFileError(QStringLiteral("\"%1\" is neither a file nor a folder").arg(path));
    }
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) return Fail("usage: sorvane-bundle OUTPUT SETUP [FILE | FOLDER]...", 2);
  const QString output = args[0], setup = args[1];
  try {
    const QList<ZipSource> entries = Entries(args.mid(1));
    const QTemporaryDir work(QFileInfo(output).absolutePath() + "/.sorvane-bundle-XXXXXX");
    if (!work.isValid()) return Fail(QStringLiteral("cannot make a folder beside %1").arg(output));
    const QString archive = work.path() + "/payload.zip";
    WriteArchive(archive, entries);
    WriteAppendedArchive(setup, archive, output);
  } catch (const SorvaneError& e) {
    return Fail(e.Text());
  }
  return 0;
}
