#pragma once
// Sorvane's settings: where they live, loading and saving them, and the start-up check.
//
// Two backends hold the same fields. The settings file "Sorvane.ini" is used only when it
// already exists ("./Sorvane.ini" first, else $XDG_CONFIG_HOME/Sorvane/Sorvane.ini); otherwise
// the key "\SOFTWARE\Tervalon\Sorvane" of the user's key store. Sorvane never creates the
// settings file. A stored value of the wrong form or type gives that field its default.
#include <QString>

#include "engine/appstate.h"
#include "engine/userprompts.h"

// Messages of the start-up check, translated at each call.
QString rsNotInInstalledPath();  // four lines; "%1" is the running program's folder, "%2" the expected one
QString rsCloudFolderNotSet();
QString rsCloudFolderDoesNotExist();
QString rsProgramMustClose();

// Defaults of the stored fields.
inline constexpr qint32 DefaultCloudFolderSweepInterval = 30;  // seconds
// The range the settings dialog offers; SetConfig gives the timer a stored value within it.
inline constexpr qint32 MinCloudFolderSweepInterval = 10;
inline constexpr qint32 MaxCloudFolderSweepInterval = 3600;
// Archives kept per game in the cloud folder: settings stored before the value existed keep all
// (0); the settings dialog offers OfferedBackupsToKeep to a new user.
inline constexpr qint32 DefaultBackupsToKeep = 0;
inline constexpr qint32 OfferedBackupsToKeep = 20;
inline constexpr qint32 MaxBackupsToKeep = 9999;
QString DefaultUpdateURL();           // <scheme>://<maker host>/sorvane/update.cfg
QString DefaultUpdateTemplatesURL();  // <scheme>://<maker host>/sorvane/gamelist.cfg

// Chooses the backend: sets State.IniFile and State.IniFileName. Creates nothing.
void LocateConfig(AppState& State);

// LoadConfigI when State.IniFile, else LoadConfigR. Modified is cleared by a successful load.
bool LoadConfig(AppState& State);
bool LoadConfigI(AppState& State);  // always true; a missing file reads as empty
bool LoadConfigR(AppState& State);  // false (record unchanged) when the key cannot be opened or created

// SaveConfigI when State.IniFile, else SaveConfigR. A successful save clears Modified and calls
// SetConfig. SaveConfigI raises EFileError when the file cannot be written (Modified stays set);
// SaveConfigR returns false and writes nothing when the key cannot be opened or created.
bool SaveConfig(AppState& State);
bool SaveConfigI(AppState& State);
bool SaveConfigR(AppState& State);

// "No se han podido guardar los ajustes."
QString rsConfigNotSaved();
// SaveConfig for callers that must tell the user when the settings were not stored: a false
// result (the key store cannot be opened) raises ERegistryException with rsConfigNotSaved(), an
// error of the save is raised with rsConfigNotSaved() before its own text.
void SaveConfigOrRaise(AppState& State);

// Applies the settings to the running program: the sweep timer's interval in milliseconds,
// from CloudFolderSweepInterval brought into [Min..Max]CloudFolderSweepInterval.
void SetConfig(const AppState& State);

// The start-up check. Returns "" when the configuration is usable, else the message to show.
// When the program runs outside its installation folder (and IgnoreBadExePath is not set), it
// sets Closing, shows the message with rsProgramMustClose() through Prompts, requests the
// shutdown and returns "" at once. Otherwise it also sets DataFolder.
QString CheckBasicConfiguration(AppState& State, UserPrompts& Prompts);

// The folder of the running program with a trailing "/".
QString ProgramFolder();
// ExpandEnvStr("%AppData%") + "/Sorvane": the data folder of this computer; empty when there is
// no base for it (no $XDG_CONFIG_HOME and no home folder).
QString DefaultDataFolder();
// Why neither program can start: DefaultDataFolder() is empty. Empty when it is not.
QString NoDataFolderReason();
