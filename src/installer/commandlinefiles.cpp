/*
 * Puts the two command-line programs into the installation folder and, where the system already
 * has a place for them, a link, a manual page and a bash completion outside it; the removal takes
 * back the same set. The sources are relative names, so the current folder must be the one holding
 * the files to install before InstallCommandLine runs. A failed copy, link or deletion leaves as
 * an exception, and what was done before it stays in place.
 */
#include "installer/commandlinefiles.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

#include "common/constants.h"
#include "installer/setuppaths.h"
#include "installer/steperror.h"
#include "platform/filecopy.h"
#include "platform/packageowner.h"
#include "platform/rootfolder.h"

using namespace setuppaths;

const QString CommandManualSource = ProgramName.toLower() + ".1";
const QString CommandCompletionSource = ProgramName.toLower() + ".bash-completion";

namespace {

std::string S(const QString& s) { return s.toStdString(); }
// An empty name from OwningPackage means that no package claims the path.
bool PackageOwns(const QString& path) { return !platform::OwningPackage(S(path)).empty(); }
QString FolderOf(const QString& path) { return QFileInfo(path).path(); }

// Programs and pages every user reads (and runs), whatever mode they were unpacked with.
void Copy(const QString& source, const QString& destination, bool program) {
  platform::CopyFile(S(source), S(destination), /*PreserveTime=*/true);
  // This is 0644; the line below makes it 0755 for a program.
  QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  if (program) mode |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  if (!QFile::setPermissions(destination, mode)) throw FileNotWritten(destination, errno);
}

void Remove(const QString& path) {
  // A file that is already gone counts as removed, so a removal that stopped halfway can be
  // repeated.
  if (std::remove(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) return;
  throw FileNotDeleted(path, errno);
}

// The link on the PATH, replaced in one step; a file of somebody else's there stays.
void PutLink(const QString& target, const QString& link) {
  const QFileInfo there(link);
  // exists() follows links, so a dangling link reads as absent; it is replaced, as a working link
  // is.
  if (!QFileInfo(FolderOf(link)).isDir() || PackageOwns(link) || (there.exists() && !there.isSymLink()))
    return;
  // The temporary link lies in the same folder because rename replaces in one step only within a
  // file system: /usr/local/bin/sorvane is prepared as /usr/local/bin/.sorvane.new. A leftover of
  // that name goes first, or symlink would fail with EEXIST.
  const QString temp = FolderOf(link) + "/." + there.fileName() + ".new";
  const QByteArray t = QFile::encodeName(temp);
  ::unlink(t.constData());
  if (::symlink(QFile::encodeName(target).constData(), t.constData()) != 0) throw FileNotCreated(link, errno);
  if (::rename(t.constData(), QFile::encodeName(link).constData()) != 0) {
    // Kept before unlink, which may overwrite errno.
    const int error = errno;
    ::unlink(t.constData());
    throw FileNotCreated(link, error);
  }
}

}  // namespace

void InstallCommandLine(const QString& installPath) {
  Copy(ProgramName.toLower(), CommandFile(installPath), true);
  Copy(ProgramName.toLower() + "-question", QuestionFile(installPath), true);
  PutLink(CommandFile(installPath), CommandLink());
  // man1 is made where the manual pages of programs no package manages go.
  const QString manual = ManualPageFile(), pages = FolderOf(manual);
  // For .../man/man1/sorvane.1 the folder that must exist is .../man; man1 itself may be missing.
  if (QFileInfo(FolderOf(pages)).isDir() && !PackageOwns(manual)) {
    const platform::RootFolderFailure failed = platform::MakeRootFolders(S(pages));
    if (!failed.Folder.empty()) throw FolderNotCreated(QString::fromStdString(failed.Folder), failed.Error);
    Copy(CommandManualSource, manual, false);
  }
  // Only where bash-completion is installed: its folder is its own.
  if (QFileInfo(FolderOf(CompletionFile())).isDir() && !PackageOwns(CompletionFile()))
    Copy(CommandCompletionSource, CompletionFile(), false);
}

void RemoveCommandLine(const QString& installPath) {
  Remove(CommandFile(installPath));
  Remove(QuestionFile(installPath));
  const QFileInfo link(CommandLink());
  // A link that leads to another installation stays.
  if (link.isSymLink() && link.symLinkTarget() == CommandFile(installPath) && !PackageOwns(CommandLink()))
    Remove(CommandLink());
  for (const QString& file : {ManualPageFile(), CompletionFile()})
    if (!PackageOwns(file)) Remove(file);
  // rmdir refuses a folder with other pages in it, and that failure is ignored.
  QDir().rmdir(FolderOf(ManualPageFile()));  // when that leaves it empty
}
