// SorvaneSetup: installs, updates (/update) and removes (/uninstall) Sorvane.
#include "common/constants.h"
#include "common/i18n.h"
#include "installer/unitmain.h"
#include "widgets/guardedapplication.h"
#include "widgets/shutdown.h"

int main(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  QCoreApplication::setApplicationName(SetupProgramName);
  QCoreApplication::setOrganizationName(MakerName);
  const QStringList args = app.arguments().mid(1);
  ApplyAutomaticLanguage(args);
  FormMain = new TFormMain(args);
  FormMain->show();
  const int code = Shutdown::RunEventLoop();
  delete FormMain;
  return code;
}
