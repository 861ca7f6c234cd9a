#pragma once
// Names shared by both programs, so that the installer writes what Sorvane reads.
#include <QString>

inline const QString ProgramName = QStringLiteral("Sorvane");
inline const QString SetupProgramName = QStringLiteral("SorvaneSetup");
inline const QString MakerName = QStringLiteral("Tervalon");
inline const QString cIniFileName = QStringLiteral("Sorvane.ini");
inline const QString GameListFileName = QStringLiteral("SorvaneList.ini");
inline const QString GameListLockName = QStringLiteral("SorvaneList.lock");

inline const QString SectionCloud = QStringLiteral("Cloud");
inline const QString SectionUpdate = QStringLiteral("Update");
inline const QString SectionInstall = QStringLiteral("Install");
inline const QString SectionMisc = QStringLiteral("Misc");
inline const QString SPSeparator = QStringLiteral(" - ");

inline const QString PropertyFolder = QStringLiteral("Folder");
inline const QString PropertyAuto = QStringLiteral("Auto");
inline const QString PropertyAutoList = QStringLiteral("AutoList");
inline const QString PropertyURL = QStringLiteral("URL");
inline const QString PropertyURLList = QStringLiteral("URLList");
inline const QString PropertySweepInterval = QStringLiteral("SweepInterval");
inline const QString PropertyBackupsToKeep = QStringLiteral("BackupsToKeep");
inline const QString PropertyNotifySuccess = QStringLiteral("NotifySuccess");
inline const QString PropertyPath = QStringLiteral("Path");
inline const QString PropertyDevVerWarning = QStringLiteral("DevVerWarning");
inline const QString PropertyEnabled = QStringLiteral("Enabled");
inline const QString PropertyLanguage = QStringLiteral("Language");

// The registry key of the settings, below HKEY_CURRENT_USER.
inline const QString SettingsRegistryKey = QStringLiteral("\\SOFTWARE\\Tervalon\\") + ProgramName;

inline const QString BackupFilePrefix = QStringLiteral("SVA-");
inline const QString CompressionExtension = QStringLiteral(".zip");
