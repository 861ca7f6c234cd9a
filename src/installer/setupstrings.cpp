#include "installer/setupstrings.h"

#include <QCoreApplication>

QString rsInstallerNeedsElevation() {
  return QCoreApplication::translate("unitmain",
                                     "El instalador requiere ser iniciado con privilegios de administrador.");
}
QString rsNotInstalled() {
  return QCoreApplication::translate("unitmain",
                                     "Sorvane no está instalado o no está correctamente instalado.");
}
QString rsLicenseFileNotFound() {
  return QCoreApplication::translate("unitmain", "ERROR: No existe fichero de licencia.");
}
QString rsLicenseDontAgree() {
  return QCoreApplication::translate("unitmain",
                                     "Si no acepta la licencia no puede instalar ni usar Sorvane.");
}
QString rsGoBack() { return QCoreApplication::translate("unitmain", "Volver"); }
QString rsExit() { return QCoreApplication::translate("unitmain", "Salir"); }
QString rsStartChecks() { return QCoreApplication::translate("unitmain", "Comprobaciones iniciales"); }
QString rsInstalledByPackageManager(const QString& package) {
  return QCoreApplication::translate(
             "unitmain",
             "Sorvane se instaló en esta carpeta con el gestor de paquetes del sistema "
             "(paquete \"%1\"). Actualícelo o desinstálelo con el gestor de paquetes, "
             "por ejemplo: sudo apt remove %1")
      .arg(package);
}
QString rsUnsafeInstallFolder(const QString& folder) {
  return QCoreApplication::translate(
             "unitmain",
             "La carpeta \"%1\" puede ser modificada por otros usuarios además del administrador, "
             "así que Sorvane no se instala ahí. Elija una carpeta del sistema, como /opt/Sorvane.")
      .arg(folder);
}
QString rsInstallFolderNotAbsolute(const QString& path) {
  return QCoreApplication::translate(
             "unitmain", "La ruta de instalación debe ser completa y empezar por \"/\": %1")
      .arg(path);
}
QString rsSorvaneStillRunning() {
  return QCoreApplication::translate(
      "unitmain",
      "Sorvane sigue en marcha y no se ha cerrado al pedírselo. Ciérrelo (Principal -> Salir) y vuelva a "
      "desinstalar; sus datos no se han tocado.");
}
QString rsUninstallError() {
  return QCoreApplication::translate(
      "unitmain",
      "Ha habido un error durante la desinstalación, y Sorvane no se ha desinstalado correctamente.\n"
      "Intente reinciar el equipo y volver a desinstalar, si sigue con problemas, consulte en la página "
      "web para obtener soporte:");
}
QString rsUninstall() { return QCoreApplication::translate("unitmain", "Desinstalar Sorvane"); }
QString rsBrowseFolders() { return QCoreApplication::translate("unitmain", "&Examinar carpetas"); }

QString rsCreatingFolder() { return QCoreApplication::translate("unitmain", "Creando carpetas"); }
QString rsProgramFile() { return QCoreApplication::translate("unitmain", "Archivos de programa"); }
QString rsLicenseFile() { return QCoreApplication::translate("unitmain", "Archivos de licencia"); }
QString rsSetupFile() { return QCoreApplication::translate("unitmain", "Programa instalador"); }
QString rsProgramGroup() { return QCoreApplication::translate("unitmain", "Iconos del grupo de programas"); }
QString rsDesktopIcon() { return QCoreApplication::translate("unitmain", "Icono en el escritorio"); }
QString rsStartupIcon() {
  return QCoreApplication::translate("unitmain", "Inicio automático al iniciar sesión");
}
QString rsDefaultConfig() { return QCoreApplication::translate("unitmain", "Configuración por defecto"); }
QString rsUninstallation() { return QCoreApplication::translate("unitmain", "Desinstalación de Windows"); }
QString rsFinished() { return QCoreApplication::translate("unitmain", "Proceso finalizado"); }
QString rsDataFiles() { return QCoreApplication::translate("unitmain", "Datos del programa"); }

QString rsDamagedPackage(const QString& detail) {
  return QCoreApplication::translate("unitmain", "El paquete de instalación está dañado o incompleto: %1")
      .arg(detail);
}
QString rsMissingFile(const QString& name) {
  return QCoreApplication::translate("unitmain", "falta el archivo \"%1\"").arg(name);
}
QString rsPackageNotSigned() {
  return QCoreApplication::translate("unitmain",
                                     "su firma no se corresponde con la clave de la instalación de este equipo");
}
