// Sorvane: the splash while the main window runs the start-up sequence, then the event loop.
#include <QMessageBox>
#include <QPointer>
#include <cstdio>

#include "app/singleinstance.h"
#include "app/startarguments.h"
#include "app/unitmain.h"
#include "app/unitsplash.h"
#include "common/constants.h"
#include "common/i18n.h"
#include "engine/configstore.h"
#include "widgets/guardedapplication.h"
#include "widgets/shutdown.h"

int main(int argc, char** argv) {
  // Answered before any window system is reached (a terminal may have no display) and without
  // reaching a copy that runs.
  if (AsksForHelp(QStringList(argv + 1, argv + argc))) {
    QCoreApplication core(argc, argv);
    ApplyAutomaticLanguage(core.arguments().mid(1));
    std::fputs(qPrintable(rsUsage()), stdout);
    return 0;
  }
  // Texts are UTF-8 throughout: Qt 6 takes the command line, file names and the console as UTF-8
  // on Linux, and every source text is UTF-8.
  GuardedApplication app(argc, argv);
  QCoreApplication::setApplicationName(ProgramName);
  QCoreApplication::setOrganizationName(MakerName);
  // The program ends by its Exit command or by closing the main window, never because the last
  // visible window closed while the main window sits in the notification area.
  QApplication::setQuitOnLastWindowClosed(false);

  const QStringList args = app.arguments().mid(1);
  ApplyAutomaticLanguage(args);

  // Settings and list would otherwise be looked for, and written, at "/Sorvane".
  if (const QString why = NoDataFolderReason(); !why.isEmpty()) {
    InitializeI18N();
    std::fprintf(stderr, "%s\n", qPrintable(why));
    QMessageBox::critical(nullptr, ProgramName, why);
    return 1;
  }

  // A second start hands its command line to the copy that runs, which applies it and comes to
  // the front.
  SingleInstance instance;
  switch (instance.Claim(args)) {
    case SingleInstance::TClaim::First:
      break;
    case SingleInstance::TClaim::HandedOver:
      return 0;
    case SingleInstance::TClaim::Refused:
      std::fprintf(stderr, "%s\n", qPrintable(rsAlreadyRunning()));
      return 0;
  }

  // The splash is on the screen before the long start-up; it is not the main window.
  QPointer<TFormSplash> FormSplash = new TFormSplash();
  FormSplash->show();
  FormSplash->repaint();
  QCoreApplication::processEvents();

  QPointer<TFormMain> FormMain = new TFormMain(args, [FormSplash] {
    if (FormSplash) FormSplash->FadeOut();
  });
  ConnectLaterStarts(instance, FormMain);
  FormMain->show();
  const int code = Shutdown::RunEventLoop();
  delete FormMain;
  delete FormSplash;
  return code;
}
