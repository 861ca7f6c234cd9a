#pragma once
// Qt does not let exceptions cross its event loop. Every event and signal passes through
// notify(), so this is the one place where an error escaping a handler is caught, shown in an
// error box with its own text, and the program goes on.
#include <QApplication>
#include <functional>

class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the text of an error that escaped a handler. Tests replace it to see the text.
  using ErrorReporter = std::function<void(const QString& text)>;
  static void SetErrorReporter(ErrorReporter reporter);
  static void ReportError(const QString& text);
};
