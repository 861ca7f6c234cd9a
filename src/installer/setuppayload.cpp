/*
 * Finds a ZIP archive appended to a program file, unpacks it into a temporary folder and checks
 * that the required files came out. The constructor does all the work and leaves one of three
 * results: nothing found, found with a folder, or found with an error and no folder. The object
 * must live as long as its files are needed, because the folder goes with it.
 */
#include "installer/setuppayload.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/constants.h"
#include "common/errors.h"
#include "engine/zip/appendedarchive.h"
#include "engine/zip/zipformat.h"
#include "engine/zip/zipreader.h"
#include "installer/commandlinefiles.h"
#include "installer/setupstrings.h"
#include "platform/executable.h"

namespace {
const QString kFiles = QStringLiteral("/files");
}

SetupPayload::SetupPayload(const QString& file, const QString& shownName) {
  const auto image = platform::ExecutableImageSize(QFile::encodeName(file).toStdString());
  if (!image) return;  // not a program we can look into: nothing is appended that we know of
  try {
    std::optional<AppendedArchive> where;
    try {
      where = FindAppendedArchive(file, *image);
    } catch (const EFileError&) {
      // Set before the error is raised, so that main does not take a broken archive for a plain
      // installer and install the files beside the program.
      found_ = true;
      throw EFileError(zipformat::rsDamagedArchive(shownName));
    }
    if (!where) return;
    found_ = true;
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/" + SetupProgramName + "-XXXXXX");
    if (!dir_->isValid()) throw EFileError(zipformat::rsCannotWrite(QDir::tempPath(), dir_->errorString()));
    const QString archive = dir_->path() + "/payload.zip";
    CopyAppendedArchive(file, *where, archive);
    ExtractAll(archive, dir_->path() + kFiles);
    QFile::remove(archive);
    // An archive can unpack well and still lack a file; the first one missing is named in the
    // error.
    for (const QString& name :
         {ProgramName, QStringLiteral("License.txt"), SetupProgramName, ProgramName.toLower(),
          ProgramName.toLower() + "-question", CommandManualSource, CommandCompletionSource})
      if (!QFileInfo(dir_->path() + kFiles + "/" + name).isFile()) throw EFileError(rsMissingFile(name));
  } catch (const EFileError& e) {
    error_ = rsDamagedPackage(e.Text());
    // Deletes the folder from disk too, and Folder() is empty from here on.
    dir_.reset();  // nothing of a damaged archive may be installed
  }
}

// Defined here because unique_ptr needs the complete QTemporaryDir to delete it.
SetupPayload::~SetupPayload() = default;

QString SetupPayload::Folder() const { return dir_ ? dir_->path() + kFiles : QString(); }
