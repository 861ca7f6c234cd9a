#pragma once
// Update checks, and the download and start of a new installer.
//
// Two descriptors are fetched: the program's (Config.UpdateURL) and the template list's
// (Config.UpdateTemplatesURL). A check answers 1 (newer on offer), 0 (same), -1 (older) or
// cUpdateNoVersion. The installer named by the program's descriptor is started only when its
// Ed25519 signature checks out against the public key built into the program.
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/appstate.h"
#include "engine/userprompts.h"
#include "platform/http.h"

// The descriptor gave no version: the fetch failed, it has no usable SERVER_VERSION, or a
// version or level in it is not a number. Also the answer of a check that stopped early
// (shutdown begun, or the server asked for anti-hammering): never 1, so nothing follows it.
inline constexpr qint32 cUpdateNoVersion = -999;

// Messages, translated at each call.
QString rsUpdate();
QString rsUpdateSameVersion();
QString rsUpdateNewVersion();
QString rsUpdateOldVersion();
QString rsUpdateError();
QString rUpdatesDisabled();
QString rErrorDownloadingUpdate();
QString rErrorRunningUpdate();
// The descriptor asks the installer for switches it does not define.
QString rErrorUpdateParameters();
// The download, or the descriptor's signature of it, does not check out with our key.
QString rErrorUpdateSignature();
QString rsUpdateThroughPackageManager(const QString& Package);

// One GET of URL; on any response, whatever its status, Lines holds its body and the result is
// true. On none, Lines is empty and the result false.
bool HttpGetText(const QString& URL, QStringList& Lines,
                 const platform::HttpTimeouts& Timeouts = platform::DescriptorTimeouts());

// The installed template list's version: always "0.0.0.0", so any list on offer is newer.
QString GetTemplateVersion();

// Where the download of a descriptor's FILE_NAME is stored: the temporary folder and the last
// component of the name (split at "/" and "\"). Empty when that leaves no usable file name
// ("", ".", "..", a name ending in a separator, control characters).
QString LocalStorage(const QString& FileName);

// What the update operations use from around them. Tests replace any part.
struct UpdateServices {
  platform::HttpTimeouts DescriptorTimeouts = platform::DescriptorTimeouts();
  platform::HttpTimeouts DownloadTimeouts = platform::DownloadTimeouts();
  // Hex of the Ed25519 public key that signs installers; empty: no installer is ever downloaded.
  QString PublicKeyHex;  // the build setting, by default
  // Stores the settings after anti-hammering; by default the settings store's SaveConfig.
  std::function<bool(AppState&)> SaveConfig;
  // Starts the installer with administrator rights; by default platform::RunAsAdmin.
  std::function<bool(const QString& Path, const QString& Params)> RunAsAdmin;
  // Shows (true) or hides (false) the busy cursor while the download runs.
  std::function<void(bool Busy)> SetBusy;
  // The system package that Sorvane's own program file belongs to, "" for none; by default read
  // from dpkg's records.
  std::function<QString()> OwningPackage;
  // The installed, root-owned SorvaneSetup that installs a download; by default
  // InstalledSetupProgram(). Empty: the download itself is started.
  std::function<QString()> InstalledSetup;

  UpdateServices();
};

class TUpdates {
 public:
  TUpdates(AppState& State, UserPrompts& Prompts, UpdateServices Services = UpdateServices());

  // Clears Data, fetches URL and parses the body of any response (an error page gives an empty
  // descriptor). Raises EConvertError when the ANTI_HAMMERING that counts is not an integer.
  void LoadUpdateData(const QString& URL, RUpdateData& Data);

  // The checks. Nothing is fetched once Closing is set. A descriptor with an anti-hammering
  // level of 1 or more applies it and compares nothing.
  qint32 CheckUpdate();
  qint32 CheckUpdateTemplate();
  // Whether the template list's descriptor answered at all; parses and changes nothing.
  bool CheckUpdateList();
  // 10: AutoUpdate and AutoUpdateList off; 20: AutoUpdateEnabled off; 30: UpdateEnabled off;
  // saved at once. Other levels change nothing.
  void AntiHammering(qint32 Level);

  // Shows the message for UpdateAvailable; only a Yes to a newer version goes on to DoUpdate.
  // A copy that the system's package manager installed is only told that a newer version exists.
  void AskToUpdate();
  // Downloads the installer, checks its signature, starts it elevated with the descriptor's
  // parameters and ends Sorvane. Any failure is shown and Sorvane goes on. Nothing of it happens
  // to a copy that belongs to a system package.
  void DoUpdate();
  // A newer template list is not fetched.
  void DoUpdateTemplate() {}

  // The two commands of the menu "Actualizaciones".
  void SearchUpgrades();
  void UpgradeTemplates();

 private:
  qint32 Check(const QString& URL, RUpdateData& Data, const QString& InstalledVersion);
  enum class Fetched { Ok, Failed, NotSigned };
  Fetched Download(const QString& Local);
  // Whether the program belongs to a system package, and if so says that the update comes
  // through the package manager.
  bool ToldUpdateComesFromPackage();

  AppState& State;
  UserPrompts& Prompts;
  UpdateServices Services;
};
