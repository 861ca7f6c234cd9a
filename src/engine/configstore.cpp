/*
 * Keeps the settings record State.Config in step with one of two stores, a settings file or a key
 * of the user's registry. LocateConfig has to run first: it sets State.IniFile, and LoadConfig and
 * SaveConfig pick their backend by that flag alone. A successful save ends in SetConfig, which
 * hands the sweep interval to the timer; a load does not do this. CheckBasicConfiguration judges
 * the loaded record, so it belongs after LoadConfig, and it can end the program through Prompts.
 */
#include "engine/configstore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <functional>

#include "buildsettings.h"
#include "common/constants.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "common/pathtools.h"
#include "common/regtools.h"
#include "platform/executable.h"
#include "platform/registry.h"

QString rsNotInInstalledPath() {
  // A translation may swap or repeat %1 and %2, because CheckBasicConfiguration replaces each mark
  // wherever it stands in the text.
  return QCoreApplication::translate(
      "unitmain",
      "Estás ejecutando la aplicación desde fuera de la carpeta en la que está instalado el programa.\n"
      "Ejecuta el instalador para solucionar el problema.\n"
      "Has ejecutado: %1\n"
      "Se esperaba: %2");
}
QString rsCloudFolderNotSet() {
  return QCoreApplication::translate("unitmain", "No se ha configurado una carpeta de la nube.");
}
QString rsCloudFolderDoesNotExist() {
  return QCoreApplication::translate("unitmain", "La carpeta de la nube no existe.");
}
QString rsProgramMustClose() {
  return QCoreApplication::translate("unitmain", "El programa no puede continuar y se cerrará.");
}

namespace {
// The scheme and host macros must be plain string literals: they are joined to their neighbours at
// compile time.
QString DefaultDescriptorURL(const QString& file) {
  return QStringLiteral(SORVANE_UPDATE_SCHEME "://" SORVANE_MAKER_HOST "/") + ProgramName.toLower() + "/" +
         file;
}

// Value names of the key store: section and key joined by " - ", two of them by a blank.
QString RegName(const QString& section, const QString& key) { return section + SPSeparator + key; }
// These two names are joined by a blank, not by SPSeparator as RegName does it. Changing the join
// would leave values already stored under the old name unread.
const QString RegCloudFolder = SectionCloud + " " + PropertyFolder;
const QString RegInstallPath = SectionInstall + " " + PropertyPath;
const QString RegAutoEnabled = SectionUpdate + SPSeparator + PropertyAuto + PropertyEnabled;
const QString IniAutoEnabled = PropertyAuto + PropertyEnabled;

// Opens the settings key, creating it when missing.
bool OpenSettingsKey(platform::Registry& registry) {
  return registry.OpenKey(SettingsRegistryKey.toStdString(), true);
}

// A value of the wrong type in the store costs that field its default, never the start-up.
template <typename T>
T ReadOr(T fallback, const std::function<T()>& read) {
  // Only ERegistryException is turned into the default. Any other exception leaves LoadConfigR
  // midway, with the fields read before it already replaced.
  try {
    return read();
  } catch (const ERegistryException&) {
    return fallback;
  }
}
}  // namespace

QString DefaultUpdateURL() { return DefaultDescriptorURL(QStringLiteral("update.cfg")); }
QString DefaultUpdateTemplatesURL() { return DefaultDescriptorURL(QStringLiteral("gamelist.cfg")); }

// The current folder wins over the data folder. When neither holds the file, IniFile stays false
// and the registry is used, although IniFileName still names a path; so test IniFile, not the
// name, to learn which store is in use.
void LocateConfig(AppState& State) {
  State.IniFileName = cIniFileName;  // resolves against the current folder
  State.IniFile = QFileInfo(State.IniFileName).isFile();
  // IniFileName is still relative here, so this store depends on the current folder staying the
  // same until the last save.
  if (State.IniFile) return;
  if (DefaultDataFolder().isEmpty()) return;  // no folder for it; the start refuses to go on
  State.IniFileName = DefaultDataFolder() + "/" + cIniFileName;
  State.IniFile = QFileInfo(State.IniFileName).isFile();
}

bool LoadConfig(AppState& State) { return State.IniFile ? LoadConfigI(State) : LoadConfigR(State); }

// Overwrites the record field by field. IgnoreBadExePath and DataFolder are not stored, so neither
// backend loads or saves them. A new setting needs a line in both loads and both saves, with the
// same default in the two loads.
bool LoadConfigI(AppState& State) {
  const TIniFile ini(State.IniFileName);
  RConfig& c = State.Config;
  c.Modified = false;
  c.CloudFolder = ini.ReadString(SectionCloud, PropertyFolder, QString());
  c.AutoUpdate = ini.ReadBool(SectionUpdate, PropertyAuto, true);
  c.AutoUpdateList = ini.ReadBool(SectionUpdate, PropertyAutoList, true);
  c.UpdateURL = ini.ReadString(SectionUpdate, PropertyURL, DefaultUpdateURL());
  c.UpdateTemplatesURL = ini.ReadString(SectionUpdate, PropertyURLList, DefaultUpdateTemplatesURL());
  // Taken as stored, without a range check. A 5 in the file stays 5 in the record and in later
  // saves; only the timer gets 10, from SetConfig.
  c.CloudFolderSweepInterval =
      ini.ReadInteger(SectionCloud, PropertySweepInterval, DefaultCloudFolderSweepInterval);
  c.BackupsToKeep = ini.ReadInteger(SectionCloud, PropertyBackupsToKeep, DefaultBackupsToKeep);
  c.InstallPath = ini.ReadString(SectionInstall, PropertyPath, QString());
  c.ShowDevVersionWarning = ini.ReadBool(SectionMisc, PropertyDevVerWarning, false);
  c.UpdateEnabled = ini.ReadBool(SectionUpdate, PropertyEnabled, true);
  c.AutoUpdateEnabled = ini.ReadBool(SectionUpdate, IniAutoEnabled, true);
  c.Language = ini.ReadString(SectionMisc, PropertyLanguage, QString());
  c.NotifySuccess = ini.ReadBool(SectionMisc, PropertyNotifySuccess, true);
  return true;
}

bool LoadConfigR(AppState& State) {
  platform::Registry registry(platform::RegRoot::CurrentUser);
  // Opening may create the key, so even a first load can leave an empty one behind. The return
  // comes before any field is touched.
  if (!OpenSettingsKey(registry)) return false;
  RConfig& c = State.Config;
  // The default is given twice: to the registry read itself, and to ReadOr for a read that throws.
  // The template argument must be written out, because a lambda does not let the compiler deduce T
  // from std::function<T()>.
  const auto str = [&](const QString& name, const QString& def) {
    return ReadOr<QString>(def, [&] { return RegReadStringDef(registry, name, def); });
  };
  const auto boolean = [&](const QString& name, bool def) {
    return ReadOr<bool>(def, [&] { return RegReadBoolDef(registry, name, def); });
  };
  const auto integer = [&](const QString& name, qint32 def) {
    return ReadOr<qint32>(def, [&] { return RegReadIntegerDef(registry, name, def); });
  };
  c.Modified = false;
  c.CloudFolder = str(RegCloudFolder, QString());
  c.AutoUpdate = boolean(RegName(SectionUpdate, PropertyAuto), true);
  c.AutoUpdateList = boolean(RegName(SectionUpdate, PropertyAutoList), true);
  c.UpdateURL = str(RegName(SectionUpdate, PropertyURL), DefaultUpdateURL());
  c.UpdateTemplatesURL = str(RegName(SectionUpdate, PropertyURLList), DefaultUpdateTemplatesURL());
  c.CloudFolderSweepInterval =
      integer(RegName(SectionCloud, PropertySweepInterval), DefaultCloudFolderSweepInterval);
  c.BackupsToKeep = integer(RegName(SectionCloud, PropertyBackupsToKeep), DefaultBackupsToKeep);
  c.InstallPath = str(RegInstallPath, QString());
  c.ShowDevVersionWarning = boolean(RegName(SectionMisc, PropertyDevVerWarning), false);
  c.UpdateEnabled = boolean(RegName(SectionUpdate, PropertyEnabled), true);
  c.AutoUpdateEnabled = boolean(RegAutoEnabled, true);
  c.Language = str(RegName(SectionMisc, PropertyLanguage), QString());
  c.NotifySuccess = boolean(RegName(SectionMisc, PropertyNotifySuccess), true);
  return true;
}

bool SaveConfig(AppState& State) { return State.IniFile ? SaveConfigI(State) : SaveConfigR(State); }

bool SaveConfigI(AppState& State) {
  TIniFile ini(State.IniFileName);
  const RConfig& c = State.Config;
  ini.WriteString(SectionCloud, PropertyFolder, c.CloudFolder);
  ini.WriteBool(SectionUpdate, PropertyAuto, c.AutoUpdate);
  ini.WriteBool(SectionUpdate, PropertyAutoList, c.AutoUpdateList);
  ini.WriteString(SectionUpdate, PropertyURL, c.UpdateURL);
  ini.WriteString(SectionUpdate, PropertyURLList, c.UpdateTemplatesURL);
  ini.WriteInteger(SectionCloud, PropertySweepInterval, c.CloudFolderSweepInterval);
  ini.WriteInteger(SectionCloud, PropertyBackupsToKeep, c.BackupsToKeep);
  ini.WriteString(SectionInstall, PropertyPath, c.InstallPath);
  ini.WriteBool(SectionMisc, PropertyDevVerWarning, c.ShowDevVersionWarning);
  ini.WriteBool(SectionUpdate, PropertyEnabled, c.UpdateEnabled);
  ini.WriteBool(SectionUpdate, IniAutoEnabled, c.AutoUpdateEnabled);
  ini.WriteString(SectionMisc, PropertyLanguage, c.Language);
  ini.WriteBool(SectionMisc, PropertyNotifySuccess, c.NotifySuccess);
  ini.UpdateFile();  // raises EFileError; Modified then stays set
  // Reached only once the file is written, so a failed write also leaves the timer at its old
  // interval.
  State.Config.Modified = false;
  SetConfig(State);
  return true;
}

bool SaveConfigR(AppState& State) {
  platform::Registry registry(platform::RegRoot::CurrentUser);
  if (!OpenSettingsKey(registry)) return false;
  const RConfig& c = State.Config;
  using V = platform::RegValue;
  const auto name = [](const QString& n) { return n.toStdString(); };
  try {
    // One replacement of the store: the settings are saved whole or not at all.
    registry.WriteValues({
        V::String(name(RegCloudFolder), c.CloudFolder.toStdString()),
        V::Bool(name(RegName(SectionUpdate, PropertyAuto)), c.AutoUpdate),
        V::Bool(name(RegName(SectionUpdate, PropertyAutoList)), c.AutoUpdateList),
        V::String(name(RegName(SectionUpdate, PropertyURL)), c.UpdateURL.toStdString()),
        V::String(name(RegName(SectionUpdate, PropertyURLList)), c.UpdateTemplatesURL.toStdString()),
        V::Integer(name(RegName(SectionCloud, PropertySweepInterval)), c.CloudFolderSweepInterval),
        V::Integer(name(RegName(SectionCloud, PropertyBackupsToKeep)), c.BackupsToKeep),
        V::String(name(RegInstallPath), c.InstallPath.toStdString()),
        V::Bool(name(RegName(SectionMisc, PropertyDevVerWarning)), c.ShowDevVersionWarning),
        V::Bool(name(RegName(SectionUpdate, PropertyEnabled)), c.UpdateEnabled),
        V::Bool(name(RegAutoEnabled), c.AutoUpdateEnabled),
        V::String(name(RegName(SectionMisc, PropertyLanguage)), c.Language.toStdString()),
        V::Bool(name(RegName(SectionMisc, PropertyNotifySuccess)), c.NotifySuccess),
    });
  } catch (const platform::RegistryError& e) {
    // The platform's error is rethrown as the engine's own type with its text kept. Leaving here
    // skips the two steps below, so Modified stays set and the timer is unchanged.
    throw ERegistryException(QCoreApplication::translate("unitmain", "Error al guardar la configuración: %1")
                                 .arg(QString::fromStdString(e.what())));
  }
  State.Config.Modified = false;
  SetConfig(State);
  return true;
}

QString rsConfigNotSaved() {
  return QCoreApplication::translate("unitmain", "No se han podido guardar los ajustes.");
}

// Joins two kinds of failure, a false result and a SorvaneError, into one exception type, so
// callers handle both alike whichever store is in use. The general sentence comes first and the
// cause, if there is one, on the next line.
void SaveConfigOrRaise(AppState& State) {
  bool saved = false;
  try {
    saved = SaveConfig(State);
  } catch (const SorvaneError& e) {
    throw ERegistryException(rsConfigNotSaved() + "\n" + QString::fromUtf8(e.what()));
  }
  // False can only come from SaveConfigR failing to open its key; there is no cause to add to the
  // message.
  if (!saved) throw ERegistryException(rsConfigNotSaved());
}

void SetConfig(const AppState& State) {
  // A hand-edited file may hold any number: 0 would sweep without pause and a huge one would
  // overflow the milliseconds, so the timer gets the range the settings dialog offers.
  const qint32 seconds = std::clamp(State.Config.CloudFolderSweepInterval, MinCloudFolderSweepInterval,
                                    MaxCloudFolderSweepInterval);
  // The callback may be unset, in which case nothing is applied. Within the range the product is
  // at most 3600 * 1000 = 3,600,000, which fits a qint32; without the clamp, anything above
  // 2,147,483 seconds would not.
  if (State.SetCloudTimerInterval) State.SetCloudTimerInterval(seconds * 1000);
}

// Derived from the executable's path and not from the current folder, so it does not matter where
// the program was started from: "/opt/app/prog" gives "/opt/app/".
QString ProgramFolder() {
  const QString exe = QString::fromStdString(platform::ExecutablePath());
  return QFileInfo(exe).absolutePath() + QLatin1Char('/');
}

QString DefaultDataFolder() {
  // Without a base the folder would be "/Sorvane": better none, and the start says why.
  const QString base = ExpandEnvStr(QStringLiteral("%AppData%"));
  return base.isEmpty() ? QString() : base + "/" + ProgramName;
}

QString NoDataFolderReason() {
  // Asks the same function that LocateConfig relies on, so the two cannot disagree about whether a
  // folder exists.
  if (!DefaultDataFolder().isEmpty()) return {};
  return QCoreApplication::translate(
      "unitmain",
      "No se sabe dónde guardar los ajustes y la lista de juegos: no hay carpeta personal (HOME) ni "
      "XDG_CONFIG_HOME. Define una de las dos y vuelve a empezar.");
}

// An empty result has two meanings: the configuration is usable, or the program is closing.
// Callers must look at State.Closing to tell them apart.
QString CheckBasicConfiguration(AppState& State, UserPrompts& Prompts) {
  RConfig& c = State.Config;
  const QString here = ProgramFolder();
  if (c.InstallPath.isEmpty()) {
    // Bound to this folder from the next save on.
    c.InstallPath = here;
  } else if (!c.IgnoreBadExePath && !SameDir(c.InstallPath, here)) {
    // One pass, so that a "%2" inside the first folder's name is not replaced again.
    const QString pattern = rsNotInInstalledPath();
    QString message;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
      // The bound check keeps a "%" at the very end of the text from reading past it. A "%"
      // followed by anything but 1 or 2 is copied as it is.
      if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() &&
          (pattern[i + 1] == QLatin1Char('1') || pattern[i + 1] == QLatin1Char('2'))) {
        message += pattern[i + 1] == QLatin1Char('1') ? here : c.InstallPath;
        // Steps over the digit, and the loop's own increment then moves past it. For a "%1" at
        // positions 10 and 11, i goes from 10 to 11 here and to 12 in the loop.
        ++i;
      } else {
        message += pattern[i];
      }
    }
    // Set before the message, so that whatever runs while the message is open already sees that
    // the program is closing.
    State.Closing = true;
    Prompts.ShowMessage(ProgramName, message + "\n" + rsProgramMustClose(), TMsgKind::Warning);
    Prompts.RequestShutdown();
    return QString();
  }
  // A cloud folder problem is not fatal, only reported. The empty name is tested first, since it
  // is no folder either and would otherwise be reported as one that does not exist.
  QString result;
  if (c.CloudFolder.isEmpty())
    result = rsCloudFolderNotSet();
  else if (!QFileInfo(c.CloudFolder).isDir())
    result = rsCloudFolderDoesNotExist();
  // Set even when a message is returned, so a caller that carries on after showing it has a data
  // folder.
  c.DataFolder = DefaultDataFolder();
  return result;
}
