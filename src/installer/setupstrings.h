#pragma once
// The resource strings of SorvaneSetup, translated at call time.
#include <QString>

QString rsInstallerNeedsElevation();
QString rsNotInstalled();
QString rsLicenseFileNotFound();
QString rsLicenseDontAgree();
QString rsGoBack();
QString rsExit();
QString rsStartChecks();
// The installation folder's program belongs to the system package named package.
QString rsInstalledByPackageManager(const QString& package);
// folder (the installation folder or one above it) can be changed by somebody other than root.
QString rsUnsafeInstallFolder(const QString& folder);
QString rsInstallFolderNotAbsolute(const QString& path);
// folder exists and holds files of something else than the registered installation.
QString rsInstallFolderNotEmpty(const QString& folder);
// folder exists and belongs to the system package named package.
QString rsInstallFolderOfPackage(const QString& folder, const QString& package);
// The Sorvane about to be installed (coming) is older than the installed one.
QString rsOlderThanInstalled(const QString& coming, const QString& installed);
// The user's Sorvane did not end when asked to, before its data is removed.
QString rsSorvaneStillRunning();
QString rsUninstallError();
QString rsBrowseFolders();  // the name and Alt key of the folder button "..."

// The labels of the steps on the progress page.
QString rsCreatingFolder();
QString rsProgramFile();
QString rsLicenseFile();
QString rsSetupFile();
QString rsProgramGroup();
QString rsDesktopIcon();
QString rsStartupIcon();
QString rsDefaultConfig();
QString rsUninstallation();
QString rsFinished();
QString rsDataFiles();

// A self-contained installer whose appended files cannot be used; detail says why.
QString rsDamagedPackage(const QString& detail);
QString rsMissingFile(const QString& name);
// An update's file whose signature does not check out with the key of this computer's installation.
QString rsPackageNotSigned();

// The errors of the steps. reason comes from rsErrnoReason.
QString rsErrnoReason(int error);  // why a system call failed, for the errno it set
QString rsFolderNotCreated(const QString& folder, const QString& reason);
QString rsFileNotRead(const QString& path, const QString& reason);
QString rsFileNotCreated(const QString& path, const QString& reason);
QString rsFileNotWritten(const QString& path, const QString& reason);
QString rsFileNotDeleted(const QString& path, const QString& reason);
QString rsValueNotWritten(const QString& name);
QString rsSettingsStoreFailed(const QString& detail);
QString rsSettingsFileFailed(const QString& path, const QString& reason);
QString rsUnexpectedError(const QString& detail);
QString rsNoInstallFolder();
QString rsSqliteDriverMissing(const QString& driver);
// The welcome page's line with the version of Sorvane that is installed and the installer's own.
QString rsInstallsVersion(const QString& program, const QString& installer);
