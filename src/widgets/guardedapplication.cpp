#include "widgets/guardedapplication.h"

#include <exception>

#include "widgets/modal.h"
#include "widgets/shutdown.h"

namespace {
GuardedApplication::ErrorReporter& reporter() {
  static GuardedApplication::ErrorReporter r;
  return r;
}
}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ReportError(QString::fromUtf8(e.what()));
  } catch (...) {
    ReportError(QCoreApplication::translate("GuardedApplication", "Error desconocido."));
  }
  return false;
}

void GuardedApplication::SetErrorReporter(ErrorReporter r) { reporter() = std::move(r); }

void GuardedApplication::ReportError(const QString& text) {
  if (reporter()) {
    reporter()(text);
    return;
  }
  // Once the program is ending no box comes up; the error still reaches the console.
  if (Shutdown::Pending()) qWarning("%s", qUtf8Printable(text));
  ShowMessageBox(nullptr, QMessageBox::Critical, QCoreApplication::applicationName(), text, {rsOK()}, 0);
}
