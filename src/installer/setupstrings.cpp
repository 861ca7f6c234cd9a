/*
 * Looks up the installer's messages in the Qt catalogue when they are asked for, under the context
 * "unitmain", and fills in their arguments. They are functions and not constants because main
 * chooses the language at run time, after static objects are built. The Spanish texts are also the
 * lookup keys: changing one without its catalogue entries makes Qt fall back to the Spanish. Error
 * messages are built in two layers, a short reason or detail without capital or full stop, and a
 * sentence that takes it in after a colon.
 */
#include "installer/setupstrings.h"

#include <QCoreApplication>

#include <cerrno>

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
                                     "Si no aceptas la licencia no puedes instalar ni usar Sorvane.");
}
QString rsGoBack() { return QCoreApplication::translate("unitmain", "Atrás"); }
QString rsExit() { return QCoreApplication::translate("unitmain", "Salir"); }
QString rsStartChecks() { return QCoreApplication::translate("unitmain", "Comprobaciones iniciales"); }
// A single arg fills both places of %1: for a package "sorvane" the text names it in the brackets
// and again in "sudo apt remove sorvane".
QString rsInstalledByPackageManager(const QString& package) {
  return QCoreApplication::translate(
             "unitmain",
             "Sorvane se instaló en esta carpeta con el gestor de paquetes del sistema "
             "(paquete \"%1\"). Actualízalo o desinstálalo con el gestor de paquetes, "
             "por ejemplo: sudo apt remove %1")
      .arg(package);
}
QString rsUnsafeInstallFolder(const QString& folder) {
  return QCoreApplication::translate(
             "unitmain",
             "La carpeta \"%1\" puede ser modificada por otros usuarios además del administrador, "
             "así que Sorvane no se instala ahí. Elige una carpeta del sistema, como /opt/Sorvane.")
      .arg(folder);
}
QString rsInstallFolderNotEmpty(const QString& folder) {
  return QCoreApplication::translate(
             "unitmain",
             "La carpeta \"%1\" ya contiene archivos que no son de una instalación de Sorvane, así que "
             "Sorvane no se instala ahí. Elige una carpeta nueva o vacía, como /opt/Sorvane.")
      .arg(folder);
}
// Both values go in with one call, so a folder whose name holds "%2" is shown as it is; two
// chained calls would put the package name into it.
QString rsInstallFolderOfPackage(const QString& folder, const QString& package) {
  return QCoreApplication::translate(
             "unitmain",
             "La carpeta \"%1\" pertenece al paquete del sistema \"%2\", así que Sorvane no se instala "
             "ahí. Elige una carpeta nueva, como /opt/Sorvane.")
      .arg(folder, package);
}
// The order matters: with coming 2.1 and installed 2.3 the text says that 2.1 is older than 2.3.
// Swapped arguments would still read well and say the opposite.
QString rsOlderThanInstalled(const QString& coming, const QString& installed) {
  return QCoreApplication::translate("unitmain",
                                     "La versión de Sorvane que se iba a instalar (%1) es más antigua que la "
                                     "ya instalada (%2). No se ha cambiado nada.")
      .arg(coming, installed);
}
QString rsInstallFolderNotAbsolute(const QString& path) {
  return QCoreApplication::translate(
             "unitmain", "La ruta de instalación debe ser completa y empezar por \"/\": %1")
      .arg(path);
}
// The text quotes a menu path of Sorvane itself, so renaming that menu entry means changing this
// text and its translations.
QString rsSorvaneStillRunning() {
  return QCoreApplication::translate(
      "unitmain",
      "Sorvane sigue en marcha y no se ha cerrado al pedírselo. Ciérralo (Principal -> Salir) y vuelve a "
      "desinstalar; tus datos no se han tocado.");
}
// Ends in a colon and speaks of details below, so the page showing it must put the support address
// next and the cause of the failure under it.
QString rsUninstallError() {
  return QCoreApplication::translate(
      "unitmain",
      "Ha habido un error durante la desinstalación, y Sorvane no se ha desinstalado correctamente.\n"
      "Abajo se indica qué ha fallado y por qué. Corrígelo y vuelve a desinstalar; si sigues con problemas, "
      "consulta la página web para obtener soporte:");
}
// The "&" marks the Alt key, here Alt+E; a translation can place it before another letter.
QString rsBrowseFolders() { return QCoreApplication::translate("unitmain", "&Examinar carpetas"); }

// The step labels are bare phrases without a full stop, in contrast to the error sentences further
// down.
QString rsCreatingFolder() { return QCoreApplication::translate("unitmain", "Creando carpetas"); }
QString rsProgramFile() { return QCoreApplication::translate("unitmain", "Archivos de programa"); }
QString rsLicenseFile() { return QCoreApplication::translate("unitmain", "Archivos de licencia"); }
QString rsSetupFile() { return QCoreApplication::translate("unitmain", "Programa instalador"); }
QString rsProgramGroup() { return QCoreApplication::translate("unitmain", "Entradas del menú de aplicaciones"); }
QString rsDesktopIcon() { return QCoreApplication::translate("unitmain", "Icono en el escritorio"); }
QString rsStartupIcon() {
  return QCoreApplication::translate("unitmain", "Inicio automático al iniciar sesión");
}
QString rsDefaultConfig() { return QCoreApplication::translate("unitmain", "Configuración por defecto"); }
QString rsUninstallation() { return QCoreApplication::translate("unitmain", "Registro de la instalación"); }
QString rsFinished() { return QCoreApplication::translate("unitmain", "Proceso finalizado"); }
QString rsDataFiles() { return QCoreApplication::translate("unitmain", "Datos del programa"); }

// Takes a fragment as detail: main passes rsMissingFile("Sorvane"), which gives: El paquete de
// instalación está dañado o incompleto: falta el archivo "Sorvane".
QString rsDamagedPackage(const QString& detail) {
  return QCoreApplication::translate("unitmain", "El paquete de instalación está dañado o incompleto: %1")
      .arg(detail);
}
// Starts in lower case and has no full stop because it is read after the colon of
// rsDamagedPackage.
QString rsMissingFile(const QString& name) {
  return QCoreApplication::translate("unitmain", "falta el archivo \"%1\"").arg(name);
}
// Also a fragment, whose "su" refers to a package that the surrounding text has to name.
QString rsPackageNotSigned() {
  return QCoreApplication::translate("unitmain",
                                     "su firma no se corresponde con la clave de la instalación de este equipo");
}

// Turns an errno into the fragment that the sentences below take as their reason. Pass a value
// saved right after the failed call, since later calls may change errno. ENOSPC for /opt/Sorvane,
// put through rsFolderNotCreated, reads: No se ha podido crear la carpeta "/opt/Sorvane": no queda
// espacio en el disco.
QString rsErrnoReason(int error) {
  switch (error) {
    case ENOENT:
      return QCoreApplication::translate("unitmain", "no existe");
    // Both mean a refusal to the user, whether by the permissions of a file or because the
    // operation itself is not allowed.
    case EACCES:
    case EPERM:
      return QCoreApplication::translate("unitmain", "no hay permiso para hacerlo");
    case ENOSPC:
      return QCoreApplication::translate("unitmain", "no queda espacio en el disco");
    // Kept apart from ENOSPC because a quota can run out while the disk still has room.
    case EDQUOT:
      return QCoreApplication::translate("unitmain", "se ha superado la cuota de disco");
    case EROFS:
      return QCoreApplication::translate("unitmain", "el sistema de archivos es de solo lectura");
    case ENOTDIR:
      return QCoreApplication::translate("unitmain", "una parte de la ruta no es una carpeta");
    // Besides a chain of too many links, this is what open gives for a link when called with
    // O_NOFOLLOW, the case the text describes.
    case ELOOP:
      return QCoreApplication::translate("unitmain", "la ruta pasa por un enlace simbólico");
    case EEXIST:
      return QCoreApplication::translate("unitmain", "ya hay un archivo con ese nombre");
    case EISDIR:
      return QCoreApplication::translate("unitmain", "es una carpeta");
    case ENOTEMPTY:
      return QCoreApplication::translate("unitmain", "es una carpeta con archivos dentro");
    case ENAMETOOLONG:
      return QCoreApplication::translate("unitmain", "el nombre es demasiado largo");
    case EIO:
      return QCoreApplication::translate("unitmain", "ha fallado la lectura o escritura en el disco");
    // ETXTBSY comes from writing to a program that is running, EBUSY from something the system
    // holds, such as a mount point; to the user both are "in use".
    case EBUSY:
    case ETXTBSY:
      return QCoreApplication::translate("unitmain", "está en uso");
    case EINVAL:
      return QCoreApplication::translate("unitmain", "la ruta no es válida");
  }
  // Values without a case of their own, 0 included, are shown by number so that they can still be
  // looked up: EMFILE on Linux gives "error del sistema número 24".
  return QCoreApplication::translate("unitmain", "error del sistema número %1").arg(error);
}
// This and the file messages below add the full stop themselves, so a reason that brought its own
// would end in two. Path and reason go in together, which keeps a "%2" in a path from being
// replaced.
QString rsFolderNotCreated(const QString& folder, const QString& reason) {
  return QCoreApplication::translate("unitmain", "No se ha podido crear la carpeta \"%1\": %2.").arg(folder, reason);
}
QString rsFileNotRead(const QString& path, const QString& reason) {
  return QCoreApplication::translate("unitmain", "No se ha podido leer el archivo \"%1\": %2.").arg(path, reason);
}
QString rsFileNotCreated(const QString& path, const QString& reason) {
  return QCoreApplication::translate("unitmain", "No se ha podido crear el archivo \"%1\": %2.").arg(path, reason);
}
QString rsFileNotWritten(const QString& path, const QString& reason) {
  return QCoreApplication::translate("unitmain", "No se ha podido escribir el archivo \"%1\": %2.")
      .arg(path, reason);
}
QString rsFileNotDeleted(const QString& path, const QString& reason) {
  return QCoreApplication::translate("unitmain", "No se ha podido borrar el archivo \"%1\": %2.").arg(path, reason);
}
// Names only the value, with no reason, so a caller that knows the cause has to report it in
// another way.
QString rsValueNotWritten(const QString& name) {
  return QCoreApplication::translate("unitmain", "No se ha podido guardar el valor \"%1\" de la configuración.")
      .arg(name);
}
// The detail stands in brackets within the sentence, so it should be short; when the file and the
// errno are known, rsSettingsFileFailed says more.
QString rsSettingsStoreFailed(const QString& detail) {
  return QCoreApplication::translate("unitmain", "No se ha podido leer o guardar la configuración (%1).")
      .arg(detail);
}
QString rsSettingsFileFailed(const QString& path, const QString& reason) {
  return QCoreApplication::translate("unitmain", "No se ha podido leer o guardar la configuración en \"%1\": %2.")
      .arg(path, reason);
}
// The detail is shown as it comes, in whatever language it was written.
QString rsUnexpectedError(const QString& detail) {
  return QCoreApplication::translate("unitmain", "Error inesperado: %1").arg(detail);
}
QString rsNoInstallFolder() {
  return QCoreApplication::translate("unitmain", "No se ha indicado la carpeta de instalación.");
}
// The package name is the one Debian and its derivatives use, and it is part of the text to
// translate; only the driver's name is filled in.
QString rsSqliteDriverMissing(const QString& driver) {
  return QCoreApplication::translate(
             "unitmain",
             "Falta el controlador SQLite de Qt (\"%1\"). Instala el paquete libqt6sql6-sqlite y vuelve a "
             "ejecutar la instalación.")
      .arg(driver);
}
// Sorvane's version comes first and the installer's second; the two are separate arguments because
// they may differ.
QString rsInstallsVersion(const QString& program, const QString& installer) {
  return QCoreApplication::translate("unitmain", "Instala Sorvane %1 (instalador %2)").arg(program, installer);
}
