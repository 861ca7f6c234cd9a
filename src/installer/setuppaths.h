#pragma once
// Where an installation puts its files, shortcuts and key-store values. Every name that holds
// "Sorvane" is built from ProgramName.
#include <QString>

namespace setuppaths {

QString ProgramFile(const QString& installPath);  // <folder>/Sorvane
QString LicenseFile(const QString& installPath);  // <folder>/License.txt
QString SetupFile(const QString& installPath);    // <folder>/SorvaneSetup
QString IconFile(const QString& installPath);     // <folder>/sorvane.png
QString CommandFile(const QString& installPath);  // <folder>/sorvane, the command line
QString QuestionFile(const QString& installPath);  // <folder>/sorvane-question, its window
// Where the command line's extras go, when the system has the folders (as the Debian package
// puts them, but below /usr/local where programs that no package manages belong).
QString CommandLink();     // /usr/local/bin/sorvane, to <folder>/sorvane
QString ManualPageFile();  // /usr/local/share/man/man1/sorvane.1
QString CompletionFile();  // /usr/share/bash-completion/completions/sorvane, read by bash-completion
QString LanguagesFolder(const QString& installPath);
QString ProgramGroupFolder();  // <menu entries>/Sorvane
QString ProgramShortcut();     // <group>/Sorvane.desktop
QString UninstallShortcut();   // <group>/Uninstall Sorvane.desktop
QString DesktopShortcut();     // <desktop>/Sorvane.desktop
QString StartupShortcut();     // <autostart>/Sorvane.desktop
QString ElevationPolicy();     // the polkit action that lets pkexec start SorvaneSetup
QString DataFolder();          // $XDG_CONFIG_HOME/Sorvane
QString UserStoreFile();       // the user's key store

// The key-store names the installer writes and Sorvane reads.
QString InstallPathValue();    // "Install Path"
QString DevVerWarningValue();  // "Misc - DevVerWarning"
QString UninstallKey();  // \SOFTWARE\Tervalon\Sorvane\Installation: what was installed and how to remove it
QString LegacyUninstallKey();  // where versions before it kept that record, removed with it

// The folder as a full path with links resolved as far as it exists (Sorvane compares its own
// resolved folder with the registered one), the rest made absolute and clean.
QString CanonicalFolder(const QString& path);

}  // namespace setuppaths
