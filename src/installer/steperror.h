#pragma once
// Errors of the installation and removal steps, shown on the error page as "kind / message"
// with the names and texts of the file and registry facilities.
#include <QString>
#include <exception>
#include <stdexcept>

class StepError : public std::runtime_error {
 public:
  StepError(const QString& kind, const QString& message)
      : std::runtime_error(message.toStdString()), Kind(kind) {}
  QString Kind;
};

// "kind / message" of an error raised by a step.
QString DescribeStepError(const std::exception& e);

// The registry facility's error for a value that could not be written.
StepError ValueNotWritten(const QString& name);
