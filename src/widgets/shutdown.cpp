#include "widgets/shutdown.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Closes, as cancelled, every dialog that comes up while the end is pending. The dialogs that go
// through ExecModal/ShowMessageBox never show; this catches those opened any other way.
class CancelDialogsFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isModal()) {
        QPointer<QDialog> guard(dialog);
        QMetaObject::invokeMethod(
            dialog,
            [guard] {
              if (guard) guard->done(QDialog::Rejected);
            },
            Qt::QueuedConnection);
      }
    }
    return false;
  }
};

struct State {
  bool pending = false;
  bool loopRunning = false;
  QPointer<CancelDialogsFilter> filter;
};

State& state() {
  static State s;
  return s;
}

void ScheduleExit() {
  // A zero timer runs at the next turn of whichever loop is running; exit() ends every loop
  // of the thread, the nested ones included.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace

namespace Shutdown {

void Request() {
  State& s = state();
  if (s.pending) return;
  s.pending = true;
  s.filter = new CancelDialogsFilter(qApp);
  qApp->installEventFilter(s.filter);
  if (s.loopRunning) ScheduleExit();
}

bool Pending() { return state().pending; }

int RunEventLoop() {
  State& s = state();
  s.loopRunning = true;
  if (s.pending) ScheduleExit();
  const int code = QApplication::exec();
  s.loopRunning = false;
  return code;
}

void ResetForTests() {
  State& s = state();
  s.pending = false;
  delete s.filter;
}

}  // namespace Shutdown
