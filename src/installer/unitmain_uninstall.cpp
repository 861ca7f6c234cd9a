// The removal steps. What a removal takes away:
//   0-2   the program and the command line with its link, manual page and completion, the
//         licence, the installer copy with its icon, polkit action and catalogues, and then the
//         installation folder itself when nothing else is left in it
//   3-5   the program-group entries, then their folder
//   6-7   the desktop and autostart entries
//   8-10  with the data box only: the user's running Sorvane is asked to end first; the data
//         folder's files and the safety copies of save folders, the settings in the key store,
//         and what remains (a settings file beside the program, key-store files left empty)
//   11    the uninstall entry and the registration ("Install Path"), on every removal, so that
//         nothing claims an installation that is gone
// Anything the user put into these folders stays, and so do the backups in the cloud folder:
// only named files are removed and folders only when empty.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

#include "common/constants.h"
#include "installer/commandlinefiles.h"
#include "installer/devversionwarning.h"
#include "installer/setuppaths.h"
#include "installer/setupseams.h"
#include "installer/setupstrings.h"
#include "installer/steperror.h"
#include "installer/unitmain.h"
#include "installer/userstep.h"
#include "platform/packageowner.h"
#include "platform/programquit.h"
#include "platform/registry.h"
#include "platform/userfolders.h"
#include "ui_unitmain.h"

using namespace setuppaths;

namespace {

std::string S(const QString& s) { return s.toStdString(); }

void RemoveFolderIfEmpty(const QString& path) { QDir().rmdir(path); }

// The copies of save folders taken before restores: <state>/Sorvane/snapshots/<game>/*.zip.
// Only those files go, not links, and folders only when that leaves them empty.
void RemoveSafetyCopies() {
  const QString state = QString::fromStdString(platform::StateHomeFolder());
  if (state.isEmpty()) return;
  const QString ours = state + "/" + ProgramName, snapshots = ours + "/snapshots";
  for (const QString& game : QDir(snapshots).entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot |
                                                        QDir::Hidden)) {
    const QString folder = snapshots + "/" + game;
    for (const QString& copy :
         QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden))
      QFile::remove(folder + "/" + copy);
    RemoveFolderIfEmpty(folder);
  }
  RemoveFolderIfEmpty(snapshots);
  RemoveFolderIfEmpty(ours);
}

// Removes the keys from key up to the root while they hold nothing, then the store's files when
// the store is left without any key at all.
void PruneStore(platform::RegRoot root, QString key) {
  platform::Registry reg(root);
  while (!key.isEmpty() && key != "\\") {
    if (reg.OpenKeyReadOnly(S(key))) {
      if (!reg.GetValueNames().empty() || !reg.GetKeyNames().empty()) return;
      reg.CloseKey();
      reg.DeleteKey(S(key));
    }
    key.truncate(key.lastIndexOf('\\'));
  }
  if (!reg.OpenKeyReadOnly("\\") || !reg.GetKeyNames().empty() || !reg.GetValueNames().empty()) return;
  const QString file = QString::fromStdString(platform::Registry::StoreFilePath(root));
  QFile::remove(file);
  QFile::remove(file + ".lock");
  RemoveFolderIfEmpty(QFileInfo(file).absolutePath());
}

}  // namespace

void TFormMain::RemoveFile(const QString& path) {
  if (std::remove(path.toLocal8Bit().constData()) == 0 || errno == ENOENT) return;
  throw FileNotDeleted(path, errno);
}

void TFormMain::DoUninstall() {
  ChangeTab(ui->TabSheetProgress);
  StartUninstall();
}

void TFormMain::StartUninstall() {
  try {
    Progress(0);
    // A Sorvane left running would go on backing up from the deleted program; one that does not
    // end keeps nothing of the removal from going on (the data steps ask again, and stop).
    const std::string running = S(ProgramFile(InstallPath));
    RunStepAsUser(AskingUserOrNull(),
                  [&running] { platform::AskProgramToQuit(running, SetupSeams::QuitWait); });
    RemoveFile(ProgramFile(InstallPath));
    RemoveCommandLine(InstallPath);

    Progress(1);
    RemoveFile(LicenseFile(InstallPath));

    Progress(2);
    // A running program's file can be removed on Linux; the process keeps its copy until it ends.
    RemoveFile(SetupFile(InstallPath));
    RemoveFile(IconFile(InstallPath));
    if (platform::OwningPackage(S(ElevationPolicy())).empty())  // the package's own action stays
      RemoveFile(ElevationPolicy());
    const QString languages = LanguagesFolder(InstallPath);
    // Only catalogues: the registered folder comes from the user's own key store, and a removal run
    // as root must not empty somebody else's folder that happens to be called "languages".
    for (const QString& name :
         QDir(languages).entryList({QStringLiteral("*.po")}, QDir::Files | QDir::Hidden))
      RemoveFile(languages + "/" + name);
    RemoveFolderIfEmpty(languages);
    RemoveFolderIfEmpty(InstallPath);

    Progress(3);
    RemoveFile(ProgramShortcut());
    Progress(4);
    RemoveFile(UninstallShortcut());
    Progress(5);
    RemoveFolderIfEmpty(ProgramGroupFolder());

    // What lies in the user's home is removed with the user's rights.
    Progress(6);
    RunStepAsUser(AskingUserOrNull(), [this] { RemoveFile(DesktopShortcut()); });
    Progress(7);
    RunStepAsUser(AskingUserOrNull(), [this] { RemoveFile(StartupShortcut()); });

    if (ui->CheckBoxDeleteDataFiles->isChecked()) {
      Progress(8);
      const std::string program = S(ProgramFile(InstallPath));
      RunStepAsUser(AskingUserOrNull(), [this, &program] {
        // A Sorvane still running would write its settings back after they are gone.
        if (!platform::AskProgramToQuit(program, SetupSeams::QuitWait))
          throw StepError(rsSorvaneStillRunning());
        for (const QString& name : {GameListFileName, cIniFileName, QStringLiteral("GameTemplates.sqlite3")})
          RemoveFile(DataFolder() + "/" + name);
        RemoveFolderIfEmpty(DataFolder());
        RemoveSafetyCopies();
      });

      Progress(9);
      DeleteRegistryData();

      Progress(10);
      RemoveFile(InstallPath + "/" + cIniFileName);
      RemoveFolderIfEmpty(InstallPath);
      RunStepAsUser(AskingUserOrNull(), [] { PruneStore(platform::RegRoot::CurrentUser, SettingsRegistryKey); });
    }

    Progress(11);
    DeleteWindowsUninstall();

    Progress(12);
  } catch (const std::exception& e) {
    DoShowError(DescribeStepError(e));
    return;
  }
  DoShowFinish();
}

void TFormMain::DeleteWindowsUninstall() {
  platform::Registry machine(platform::RegRoot::LocalMachine);
  machine.DeleteKey(S(UninstallKey()));
  PruneStore(platform::RegRoot::LocalMachine, UninstallKey());
  machine.DeleteKey(S(LegacyUninstallKey()));  // an installation made by an older version
  PruneStore(platform::RegRoot::LocalMachine, LegacyUninstallKey());
  // The registration goes with the entry: a second removal then finds nothing installed.
  if (machine.OpenKey(S(SettingsRegistryKey), false)) {
    machine.DeleteValue(S(InstallPathValue()));
    machine.CloseKey();
    PruneStore(platform::RegRoot::LocalMachine, SettingsRegistryKey);
  }
  RunStepAsUser(AskingUserOrNull(), [] {
    // What an installation writes into the user's settings, also without the data box.
    RemoveDevVersionWarning();
    platform::Registry user(platform::RegRoot::CurrentUser);
    if (user.OpenKey(S(SettingsRegistryKey), false)) {
      user.DeleteValue(S(InstallPathValue()));
      user.CloseKey();
      PruneStore(platform::RegRoot::CurrentUser, SettingsRegistryKey);
    }
  });
}

void TFormMain::DeleteRegistryData() {
  RunStepAsUser(AskingUserOrNull(), [] {
    platform::Registry reg(platform::RegRoot::CurrentUser);
    reg.DeleteKey(S(SettingsRegistryKey));
    PruneStore(platform::RegRoot::CurrentUser, SettingsRegistryKey);
  });
}
