#include "engine/updatelaunch.h"

#include <sys/stat.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "common/constants.h"
#include "platform/registry.h"
#include "platform/rootfolder.h"

QString PrivateDownloadFolder() {
  QByteArray pattern = QFile::encodeName(QDir::tempPath() + "/" + ProgramName + "-update-XXXXXX");
  if (!::mkdtemp(pattern.data())) return {};
  return QFile::decodeName(pattern);
}

QString InstalledSetupProgram() {
  try {
    platform::Registry reg(platform::RegRoot::LocalMachine);
    if (!reg.OpenKeyReadOnly(SettingsRegistryKey.toStdString()) || !reg.ValueExists("Install Path")) return {};
    const std::string folder = reg.ReadString("Install Path");
    if (folder.empty() || !platform::FolderOthersCanChange(folder).empty()) return {};
    const std::string program = folder + "/" + SetupProgramName.toStdString();
    struct stat st {};
    if (::lstat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
      return {};
    return QString::fromStdString(program);
  } catch (const std::exception&) {
    return {};
  }
}

QString PackageParameters(const QString& Parameters, const QString& File, const QString& SignatureHex) {
  // Quoted as a Windows command line, the way RunAsAdmin splits it; the name holds no "\".
  QString quoted = File;
  quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
  QString out = Parameters.trimmed();
  if (!out.isEmpty()) out += QLatin1Char(' ');
  return out + QStringLiteral("\"/package=%1\" /signature=%2").arg(quoted, SignatureHex);
}

QString rsUpdateRunsDownloadedInstaller() {
  return QCoreApplication::translate(
      "unitmain",
      "Este equipo no tiene ningún instalador de Sorvane instalado por el administrador que compruebe la "
      "actualización, así que se ejecutará como administrador el instalador descargado, cuya firma ha "
      "comprobado Sorvane.");
}
