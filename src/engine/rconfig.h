#pragma once
// The settings record. Field names and defaults are the ones every stored settings file and
// registry key already uses.
#include <QString>

struct RConfig {
  bool Modified = false;
  QString CloudFolder;
  bool AutoUpdateEnabled = false;
  bool UpdateEnabled = false;
  bool AutoUpdate = false;
  bool AutoUpdateList = false;
  QString UpdateURL;
  QString UpdateTemplatesURL;
  qint32 CloudFolderSweepInterval = 0;  // seconds
  qint32 BackupsToKeep = 0;             // archives kept per game in the cloud folder; 0 = all
  QString InstallPath;
  bool ShowDevVersionWarning = false;
  bool IgnoreBadExePath = false;  // command line only
  bool StartMinimized = false;    // command line only
  QString DataFolder;             // computed, never stored
  QString Language;
  bool NotifySuccess = false;  // a desktop notice also for made backups and restores (failures always)
};
