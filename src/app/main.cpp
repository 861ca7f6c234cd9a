#include <QMainWindow>

#include "common/constants.h"
#include "widgets/guardedapplication.h"

int main(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  QCoreApplication::setApplicationName(ProgramName);
  QMainWindow w;
  w.setWindowTitle(ProgramName);
  w.show();
  return app.exec();
}
