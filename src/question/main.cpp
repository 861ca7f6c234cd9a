// sorvane-question CAPTION TEXT ESCAPE DEFAULT BUTTON...
//
// Shows one question as a message box and prints the index of the button chosen (ESCAPE when the
// box is closed otherwise); exit code 0. Wrong arguments: exit code 2. The texts come translated
// from the command-line program that asks.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>

#include "common/constants.h"
#include "widgets/modal.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(ProgramName);
  QGuiApplication::setDesktopFileName(QStringLiteral("sorvane"));
  const QStringList args = app.arguments().mid(1);
  bool escapeOk = false, defaultOk = false;
  const int escape = args.value(2).toInt(&escapeOk);
  const int defaultButton = args.value(3).toInt(&defaultOk);
  const QStringList buttons = args.mid(4);
  if (!escapeOk || !defaultOk || buttons.isEmpty() || escape < 0 || escape >= buttons.size() ||
      defaultButton < 0 || defaultButton >= buttons.size()) {
    std::fputs("usage: sorvane-question CAPTION TEXT ESCAPE DEFAULT BUTTON...\n", stderr);
    return 2;
  }
  QList<LiveText> words;
  for (const QString& b : buttons) words.append(LiveText(b));
  // Raised by a launcher, not by a key the player pressed here: keys wait out its first second.
  const int chosen =
      ShowUnaskedMessageBox(nullptr, QMessageBox::Question, args[0], args[1], words, escape, defaultButton);
  std::printf("%d\n", chosen < 0 ? escape : chosen);
  return 0;
}
