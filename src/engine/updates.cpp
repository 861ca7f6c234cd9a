#include "engine/updates.h"

#include <buildsettings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/constants.h"
#include "common/errors.h"
#include "common/setuparguments.h"
#include "common/versiontools.h"
#include "engine/configstore.h"
#include "engine/updatedescriptor.h"
#include "engine/updatelaunch.h"
#include "engine/updatesignature.h"
#include "platform/elevation.h"
#include "platform/executable.h"
#include "platform/packageowner.h"

QString rsUpdate() { return QCoreApplication::translate("unitmain", "Actualización"); }
QString rsUpdateSameVersion() {
  return QCoreApplication::translate("unitmain",
                                     "No hay disponible ninguna versión más nueva de la aplicación.");
}
QString rsUpdateNewVersion() {
  return QCoreApplication::translate("unitmain",
                                     "Hay disponible una nueva versión de la aplicación.\n"
                                     "¿Quieres efectuar la actualización?");
}
QString rsUpdateOldVersion() {
  return QCoreApplication::translate("unitmain", "La versión de actualización es más antigua que la actual.");
}
QString rsUpdateError() {
  return QCoreApplication::translate("unitmain",
                                     "El intento de comprobar actualizaciones no ha podido completarse.\n"
                                     "Inténtalo más adelante.");
}
QString rUpdatesDisabled() {
  return QCoreApplication::translate("unitmain",
                                     "Las actualizaciones han sido desactivadas en esta versión.\n"
                                     "Consulta la página web del programa para más información.");
}
QString rErrorDownloadingUpdate() {
  return QCoreApplication::translate("unitmain",
                                     "Ha ocurrido un error al descargar el archivo de actualización.\n"
                                     "Vuelve a intentarlo más tarde o consulta la página web de soporte.");
}
QString rErrorRunningUpdate() {
  return QCoreApplication::translate("unitmain",
                                     "Ha ocurrido un error al ejecutar la actualización.\n"
                                     "¿Este usuario dispone de permisos de administrador?\n"
                                     "Vuelve a intentarlo más tarde o consulta la web de soporte.");
}

QString rErrorUpdateParameters() {
  return QCoreApplication::translate("unitmain",
                                     "El servidor de actualizaciones pide al instalador opciones que no "
                                     "reconoce, así que la actualización no se ha iniciado.\n"
                                     "Vuelve a intentarlo más tarde o consulta la página web de soporte.");
}
QString rErrorUpdateSignature() {
  return QCoreApplication::translate("unitmain",
                                     "La firma del archivo de actualización descargado no coincide: está "
                                     "dañado, incompleto o no es de Sorvane. Se ha borrado sin ejecutarlo.\n"
                                     "Vuelve a intentarlo más tarde o consulta la página web de soporte.");
}

QString rsUpdateThroughPackageManager(const QString& Package) {
  return QCoreApplication::translate("unitmain",
                                     "Hay disponible una nueva versión de la aplicación.\n"
                                     "Esta copia se instaló con el gestor de paquetes del sistema "
                                     "(paquete \"%1\"), y se actualiza a través de él.")
      .arg(Package);
}

bool HttpGetText(const QString& URL, QStringList& Lines, const platform::HttpTimeouts& Timeouts) {
  Lines.clear();
  const platform::HttpResponse response = platform::HttpGet(URL.toStdString(), Timeouts);
  if (!response.Received) return false;
  Lines = SplitLines(QByteArray::fromStdString(response.Body));
  return true;
}

QString GetTemplateVersion() { return QStringLiteral("0.0.0.0"); }

QString LocalStorage(const QString& FileName) {
  // Only the last component counts: the server names a file, never a folder to write into.
  const qsizetype cut =
      std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
  const QString name = FileName.mid(cut + 1);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
  for (const QChar c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
  }
  QString folder = QDir::tempPath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + name;
}

UpdateServices::UpdateServices()
    : PublicKeyHex(QStringLiteral(SORVANE_UPDATE_PUBLIC_KEY)),
      SaveConfig([](AppState& State) { return ::SaveConfig(State); }),
      RunAsAdmin([](const QString& Path, const QString& Params) {
        return platform::RunAsAdmin(QFile::encodeName(Path).toStdString(), Params.toStdString());
      }),
      OwningPackage(
          [] { return QString::fromStdString(platform::OwningPackage(platform::ExecutablePath())); }),
      InstalledSetup(InstalledSetupProgram) {}

TUpdates::TUpdates(AppState& State, UserPrompts& Prompts, UpdateServices Services)
    : State(State), Prompts(Prompts), Services(std::move(Services)) {}

void TUpdates::LoadUpdateData(const QString& URL, RUpdateData& Data) {
  ClearUpdateData(Data);
  QStringList lines;
  if (!HttpGetText(URL, lines, Services.DescriptorTimeouts)) return;
  ParseUpdateData(lines, Data);
}

qint32 TUpdates::Check(const QString& URL, RUpdateData& Data, const QString& InstalledVersion) {
  if (State.Closing) return cUpdateNoVersion;
  try {
    LoadUpdateData(URL, Data);
    if (Data.AntiHammering >= 1) {
      AntiHammering(Data.AntiHammering);
      return cUpdateNoVersion;
    }
    if (Data.NewVersion.isEmpty()) return cUpdateNoVersion;
    return CompareVer(Data.NewVersion, InstalledVersion);
  } catch (const EConvertError&) {
    // A version or level that is not a number: the descriptor is unusable, and nothing of it
    // may be acted on later (DoUpdate reads UpdateData).
    ClearUpdateData(Data);
    return cUpdateNoVersion;
  }
}

qint32 TUpdates::CheckUpdate() { return Check(State.Config.UpdateURL, State.UpdateData, GetVersion()); }

qint32 TUpdates::CheckUpdateTemplate() {
  return Check(State.Config.UpdateTemplatesURL, State.UpdateTemplate, GetTemplateVersion());
}

bool TUpdates::CheckUpdateList() {
  QStringList lines;
  return HttpGetText(State.Config.UpdateTemplatesURL, lines, Services.DescriptorTimeouts);
}

void TUpdates::AntiHammering(qint32 Level) {
  RConfig& c = State.Config;
  switch (Level) {
    case 10:
      c.AutoUpdate = false;
      c.AutoUpdateList = false;
      break;
    case 20:
      c.AutoUpdateEnabled = false;
      break;
    case 30:
      c.UpdateEnabled = false;
      break;
    default:
      return;
  }
  c.Modified = true;
  // When the settings cannot be stored the switch still holds for this run and the server asks
  // again next time; the user is told, as any failed save of the settings is.
  try {
    if (Services.SaveConfig && !Services.SaveConfig(State))
      Prompts.ShowError(ProgramName, rsConfigNotSaved());
  } catch (const SorvaneError& e) {
    Prompts.ShowError(ProgramName, rsConfigNotSaved() + "\n" + QString::fromUtf8(e.what()));
  }
}

void TUpdates::AskToUpdate() {
  switch (State.UpdateAvailable) {
    case 1:
      if (ToldUpdateComesFromPackage()) break;
      if (Prompts.AskYesNo(rsUpdate(), rsUpdateNewVersion())) DoUpdate();
      break;
    case 0:
      Prompts.ShowMessage(rsUpdate(), rsUpdateSameVersion(), TMsgKind::Information);
      break;
    case -1:
      Prompts.ShowMessage(rsUpdate(), rsUpdateOldVersion(), TMsgKind::Information);
      break;
    default:
      Prompts.ShowMessage(rsUpdate(), rsUpdateError(), TMsgKind::Error);
      break;
  }
}

namespace {

// The busy cursor for as long as the download and start take; gone again on every way out,
// before any message shows.
class BusyCursor {
 public:
  explicit BusyCursor(const std::function<void(bool)>& set) : set_(set) {
    if (set_) set_(true);
  }
  ~BusyCursor() { Release(); }
  void Release() {
    if (set_ && on_) set_(false);
    on_ = false;
  }
  void Again() {
    if (set_ && !on_) set_(true);
    on_ = true;
  }

 private:
  const std::function<void(bool)>& set_;
  bool on_ = true;
};

}  // namespace

TUpdates::Fetched TUpdates::Download(const QString& Local) {
  // Without a usable name, a key to check against or a well-formed signature to check, the
  // update cannot go on: nothing is fetched and nothing in the temporary folder is touched.
  if (Local.isEmpty()) return Fetched::Failed;
  const QByteArray key = PublicKeyFromHex(Services.PublicKeyHex);
  if (key.isEmpty()) return Fetched::Failed;
  const QByteArray signature = SignatureFromHex(State.UpdateData.Signature);
  if (signature.isEmpty()) return Fetched::NotSigned;
  const platform::DownloadResult got =
      platform::DownloadFile(State.UpdateData.DownloadURL.toStdString(),
                             QFile::encodeName(Local).toStdString(), Services.DownloadTimeouts);
  if (got != platform::DownloadResult::Ok) return Fetched::Failed;
  if (!VerifyFileSignature(Local, signature, key)) {
    // Whatever arrived is not our installer: it must not stay where a later start could find it.
    QFile::remove(Local);
    return Fetched::NotSigned;
  }
  return Fetched::Ok;
}

bool TUpdates::ToldUpdateComesFromPackage() {
  // Our installer over the package's files would leave dpkg's records wrong, and the next
  // upgrade or removal through apt would undo or break what it did.
  const QString package = Services.OwningPackage ? Services.OwningPackage() : QString();
  if (package.isEmpty()) return false;
  Prompts.ShowMessage(rsUpdate(), rsUpdateThroughPackageManager(package), TMsgKind::Information);
  return true;
}

void TUpdates::DoUpdate() {
  if (ToldUpdateComesFromPackage()) return;
  // The installer runs as root: the descriptor, which nobody signs, may only pass it the
  // switches it defines, never options of the libraries beneath it.
  if (!OnlySetupArguments(platform::SplitCommandLine(State.UpdateData.Parameters.toStdString()))) {
    Prompts.ShowMessage(ProgramName, rErrorUpdateParameters(), TMsgKind::Error);
    return;
  }
  BusyCursor busy(Services.SetBusy);
  // A folder of the user's own: a fixed name in the shared temporary folder could be taken
  // first by anybody.
  const QString name = LocalStorage(State.UpdateData.FileName);
  const QString folder = name.isEmpty() ? QString() : PrivateDownloadFolder();
  const QString local = folder.isEmpty() ? QString() : folder + "/" + QFileInfo(name).fileName();
  if (const Fetched fetched = Download(local); fetched != Fetched::Ok) {
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
    busy.Release();
    Prompts.ShowMessage(ProgramName,
                        fetched == Fetched::NotSigned ? rErrorUpdateSignature() : rErrorDownloadingUpdate(),
                        TMsgKind::Error);
    return;
  }
  // The installed SorvaneSetup checks and installs the file without ever running it; only
  // without one is the download itself started, and the user is told so.
  const QString installed = Services.InstalledSetup ? Services.InstalledSetup() : QString();
  bool started = false;
  if (!installed.isEmpty()) {
    started = Services.RunAsAdmin &&
              Services.RunAsAdmin(installed, PackageParameters(State.UpdateData.Parameters, local,
                                                               State.UpdateData.Signature));
  } else {
    busy.Release();
    Prompts.ShowMessage(ProgramName, rsUpdateRunsDownloadedInstaller(), TMsgKind::Information);
    busy.Again();  // while the password prompt is up
    // The download is stored private to the user (0600); the installer must be executable.
    started = QFile::setPermissions(local, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner) &&
              Services.RunAsAdmin && Services.RunAsAdmin(local, State.UpdateData.Parameters);
  }
  if (!started) {
    busy.Release();
    Prompts.ShowMessage(ProgramName, rErrorRunningUpdate(), TMsgKind::Error);
    return;
  }
  // The installer keeps its file: pkexec, waiting for the password, or SorvaneSetup at its start
  // still opens it by name after it has started.
  busy.Release();
  State.Closing = true;
  Prompts.RequestShutdown();
}

void TUpdates::SearchUpgrades() {
  if (!State.Config.UpdateEnabled) {
    Prompts.ShowMessage(ProgramName, rUpdatesDisabled(), TMsgKind::Information);
    return;
  }
  State.UpdateAvailable = CheckUpdate();
  AskToUpdate();
}

void TUpdates::UpgradeTemplates() {
  if (!State.Config.UpdateEnabled) {
    Prompts.ShowMessage(ProgramName, rUpdatesDisabled(), TMsgKind::Information);
    return;
  }
  CheckUpdateTemplate();
}
