// SorvaneSetup: installs, updates (/update) and removes (/uninstall) Sorvane.
#include <QDir>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/i18n.h"
#include "common/setuparguments.h"
#include "installer/rootsession.h"
#include "installer/setuppayload.h"
#include "installer/setupstrings.h"
#include "installer/unitmain.h"
#include "installer/updatepackage.h"
#include "platform/askinguser.h"
#include "platform/elevation.h"
#include "platform/executable.h"
#include "platform/rootfolder.h"
#include "widgets/guardedapplication.h"
#include "widgets/shutdown.h"

int main(int argc, char** argv) {
  // SorvaneSetup runs as root: Qt acts on options of its own in argv (-platformpluginpath loads
  // code from the folder it names) and in the environment, so only our own arguments reach it.
  std::vector<std::string> kept = SetupArguments(std::vector<std::string>(argv + 1, argv + argc));
  std::vector<char*> filtered{argv[0]};
  for (std::string& arg : kept) filtered.push_back(arg.data());
  filtered.push_back(nullptr);
  int filteredCount = int(filtered.size()) - 1;
  // Working for another user, root starts from an environment of its own; its own environment
  // (root started it) is root's to trust, but for the plug-in paths.
  std::optional<RootSession> rootSession;
  if (const auto user = platform::AskingUser()) rootSession.emplace(*user);
  if (platform::IsElevated()) {
    for (const char* variable : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_GENERIC_PLUGINS"})
      ::unsetenv(variable);
    // Private folders are made in the temporary folder: one that somebody else can change would
    // let them swap what root unpacked and checked.
    const char* temp = std::getenv("TMPDIR");
    if (temp && *temp && !platform::FolderOthersCanChange(temp).empty()) ::unsetenv("TMPDIR");
  }
  GuardedApplication app(filteredCount, filtered.data());
  QCoreApplication::setApplicationName(SetupProgramName);
  QCoreApplication::setOrganizationName(MakerName);
  // A self-contained installer (an update's download) carries the files it installs; anything
  // lying beside it is ignored. A plain one installs the files beside it: pkexec starts a program
  // in root's home, not in the folder it was called from, so it looks for them in its own folder.
  const QStringList args = app.arguments().mid(1);
  // An update names the downloaded file: only a copy whose signature checks out with our own key
  // is read, and nothing is ever run from it. Otherwise our own program file may carry the files.
  const PackageRequest request = PackageRequestOf(args);
  std::optional<UpdatePackage> update;
  if (request.Present && platform::IsElevated()) update.emplace(request, TrustedUpdateKey());
  const SetupPayload payload(update ? update->CheckedCopy()
                                    : QString::fromStdString(platform::RunningExecutableFile()),
                             update ? request.File : QCoreApplication::applicationFilePath());
  QString packageError = payload.Error();
  if (update && !update->Error().isEmpty())
    packageError = update->Error();
  else if (update && !payload.Found())  // signed, but no files in it to install
    packageError = rsDamagedPackage(rsMissingFile(ProgramName));
  if (!payload.Found() && !update) {
    QDir::setCurrent(QCoreApplication::applicationDirPath());
  } else {
    // A damaged payload leaves no catalogue to trust: the error page speaks the source language.
    if (!payload.Folder().isEmpty()) QDir::setCurrent(payload.Folder());
    SetCatalogueLocation(payload.Folder().isEmpty() ? QString() : payload.Folder() + "/languages",
                         SetupProgramName);
  }
  ApplyAutomaticLanguage(args);
  FormMain = new TFormMain(args, packageError);
  FormMain->show();
  const int code = Shutdown::RunEventLoop();
  delete FormMain;
  return code;
}
