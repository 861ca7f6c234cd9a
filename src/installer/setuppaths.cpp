/*
 * Builds the paths and key-store names of an installation as plain strings, so that the code that
 * installs and the code that removes agree on them. Paths inside the installation hang from the
 * installPath given, system-wide ones from platform::SystemRoot(), and the user's own from folder
 * lookups. Only CanonicalFolder looks at the disk itself, to resolve links.
 */
#include "installer/setuppaths.h"

#include <QDir>
#include <QFileInfo>

#include "common/constants.h"
#include "platform/registry.h"
#include "platform/specialfolders.h"
#include "platform/userfolders.h"

namespace setuppaths {

namespace {
QString Folder(platform::SpecialFolder f) { return QString::fromStdString(platform::GetSpecialFolder(f)); }
const QString kEntry = QStringLiteral(".desktop");
}  // namespace

QString ProgramFile(const QString& installPath) { return installPath + "/" + ProgramName; }
QString LicenseFile(const QString& installPath) { return installPath + "/License.txt"; }
QString SetupFile(const QString& installPath) { return installPath + "/" + SetupProgramName; }
QString IconFile(const QString& installPath) { return installPath + "/" + ProgramName.toLower() + ".png"; }
// Differs from ProgramFile only in case: /opt/Sorvane/sorvane lies beside /opt/Sorvane/Sorvane, so
// the folder needs a case-sensitive file system.
QString CommandFile(const QString& installPath) { return installPath + "/" + ProgramName.toLower(); }
QString QuestionFile(const QString& installPath) { return CommandFile(installPath) + "-question"; }
QString CommandLink() {
  return QString::fromStdString(platform::SystemRoot()) + "/usr/local/bin/" + ProgramName.toLower();
}
QString ManualPageFile() {
  return QString::fromStdString(platform::SystemRoot()) + "/usr/local/share/man/man1/" +
         ProgramName.toLower() + ".1";
}
QString CompletionFile() {
  // The file bears the bare command name, without a suffix, because bash-completion looks
  // completions up by command.
  return QString::fromStdString(platform::SystemRoot()) + "/usr/share/bash-completion/completions/" +
         ProgramName.toLower();
}
QString LanguagesFolder(const QString& installPath) { return installPath + "/languages"; }
QString ProgramGroupFolder() { return Folder(platform::SpecialFolder::Programs) + "/" + ProgramName; }
QString ProgramShortcut() { return ProgramGroupFolder() + "/" + ProgramName + kEntry; }
QString UninstallShortcut() { return ProgramGroupFolder() + "/Uninstall " + ProgramName + kEntry; }
QString DesktopShortcut() {
  return Folder(platform::SpecialFolder::UserDesktop) + "/" + ProgramName + kEntry;
}
QString StartupShortcut() {
  return Folder(platform::SpecialFolder::StartupPrograms) + "/" + ProgramName + kEntry;
}
QString ElevationPolicy() {
  return QString::fromStdString(platform::SystemRoot()) + "/usr/share/polkit-1/actions/com.tervalon." +
         ProgramName.toLower() + ".setup.policy";
}
QString DataFolder() { return QString::fromStdString(platform::ConfigHomeFolder()) + "/" + ProgramName; }
QString UserStoreFile() {
  return QString::fromStdString(platform::Registry::StoreFilePath(platform::RegRoot::CurrentUser));
}

// Joined by a plain space, while the value below takes SPSeparator. A change to either name would
// leave values already stored under the old one unfound.
QString InstallPathValue() { return SectionInstall + " " + PropertyPath; }
QString DevVerWarningValue() { return SectionMisc + SPSeparator + PropertyDevVerWarning; }
QString UninstallKey() { return SettingsRegistryKey + QStringLiteral("\\Installation"); }
QString LegacyUninstallKey() {
  return QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + ProgramName;
}

QString CanonicalFolder(const QString& path) {
  // The deepest folder that exists, with its links resolved, and the rest as written.
  QString rest;
  // A relative path is taken from the current folder, and ".." is removed from the text before
  // links are resolved.
  QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  // Moves missing parts from existing to rest, last one first. With /opt/link leading to
  // /srv/apps, /opt/link/new/sub gives rest "/new/sub" and existing "/opt/link", and the result is
  // /srv/apps/new/sub. The root ends the loop at the latest.
  while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
    const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
    rest.prepend(existing.mid(slash));
    // For "/opt" the slash is at 0 and left(0) would be empty, so the root is put in by hand.
    existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
  }
  const QString real = QFileInfo(existing).canonicalFilePath();
  // canonicalFilePath is empty when the folder is not there, for instance because it went after
  // the loop saw it; the path then stays unresolved.
  if (real.isEmpty()) return QDir::cleanPath(existing + rest);
  // Cleaning also joins the root to the rest: "/" and "/opt" make "//opt", which becomes "/opt".
  return QDir::cleanPath(real + rest);
}

}  // namespace setuppaths
