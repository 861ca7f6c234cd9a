/*
 * Puts a question to the user through a separate process: the texts go out as arguments and the
 * chosen button's index comes back as a number on its standard output. Each failure along the way
 * ends in nullopt, which lets the caller fall back to another way of asking.
 */
#include "cli/displayquestion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {
QString QuestionProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/sorvane-question"); }
}  // namespace

bool CanAskOnDisplay() {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return false;
  const QFileInfo program(QuestionProgram());
  return program.isFile() && program.isExecutable();
}

std::optional<int> AskOnDisplay(const QString& Caption, const QString& Text, const QStringList& Buttons,
                                int Escape, int Default) {
  if (!CanAskOnDisplay()) return std::nullopt;
  QProcess question;
  // Errors of the question program pass straight to our stderr, which leaves only the answer on
  // the channel read below.
  question.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  question.start(QuestionProgram(), QStringList{Caption, Text, QString::number(Escape), QString::number(Default)} + Buttons);
  // The player takes the time they need.
  if (!question.waitForStarted() || !question.waitForFinished(-1)) return std::nullopt;
  // A crash or a nonzero code voids whatever was printed before it.
  if (question.exitStatus() != QProcess::NormalExit || question.exitCode() != 0) return std::nullopt;
  bool ok = false;
  const int chosen = QString::fromUtf8(question.readAllStandardOutput()).trimmed().toInt(&ok);
  // With two buttons, 0 and 1 are answers; 2, -1 or text that is no number counts as no answer.
  if (!ok || chosen < 0 || chosen >= Buttons.size()) return std::nullopt;
  return chosen;
}
