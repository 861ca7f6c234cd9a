// SorvaneSetup: installs, updates (/update) and removes (/uninstall) Sorvane.
#include <QDir>

#include "common/constants.h"
#include "common/i18n.h"
#include "installer/setuppayload.h"
#include "installer/unitmain.h"
#include "platform/executable.h"
#include "widgets/guardedapplication.h"
#include "widgets/shutdown.h"

int main(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  QCoreApplication::setApplicationName(SetupProgramName);
  QCoreApplication::setOrganizationName(MakerName);
  // A self-contained installer (an update's download) carries the files it installs; anything
  // lying beside it is ignored. A plain one installs the files beside it: pkexec starts a program
  // in root's home, not in the folder it was called from, so it looks for them in its own folder.
  const SetupPayload payload(QString::fromStdString(platform::RunningExecutableFile()),
                             QCoreApplication::applicationFilePath());
  if (!payload.Found()) {
    QDir::setCurrent(QCoreApplication::applicationDirPath());
  } else {
    // A damaged payload leaves no catalogue to trust: the error page speaks the source language.
    if (!payload.Folder().isEmpty()) QDir::setCurrent(payload.Folder());
    SetCatalogueLocation(payload.Folder().isEmpty() ? QString() : payload.Folder() + "/languages",
                         SetupProgramName);
  }
  const QStringList args = app.arguments().mid(1);
  ApplyAutomaticLanguage(args);
  FormMain = new TFormMain(args, payload.Error());
  FormMain->show();
  const int code = Shutdown::RunEventLoop();
  delete FormMain;
  return code;
}
