// SorvaneSetup: installs, updates (/update) and removes (/uninstall) Sorvane.
#include <QDir>

#include "common/constants.h"
#include "common/i18n.h"
#include "installer/unitmain.h"
#include "widgets/guardedapplication.h"
#include "widgets/shutdown.h"

int main(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  QCoreApplication::setApplicationName(SetupProgramName);
  QCoreApplication::setOrganizationName(MakerName);
  // The files to install lie beside the installer. pkexec starts a program in root's home, not in
  // the folder it was called from, so the installer looks for them in its own folder.
  QDir::setCurrent(QCoreApplication::applicationDirPath());
  const QStringList args = app.arguments().mid(1);
  ApplyAutomaticLanguage(args);
  FormMain = new TFormMain(args);
  FormMain->show();
  const int code = Shutdown::RunEventLoop();
  delete FormMain;
  return code;
}
