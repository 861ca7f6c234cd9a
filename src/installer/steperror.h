#pragma once
// Errors of the installation and removal steps, shown on the error page as one sentence in the
// language in use that names what failed and why.
#include <QString>
#include <exception>
#include <stdexcept>

class StepError : public std::runtime_error {
 public:
  explicit StepError(const QString& message) : std::runtime_error(message.toStdString()), Message(message) {}
  QString Message;
};

// The sentence the error page shows for an error raised by a step.
QString DescribeStepError(const std::exception& e);

// The error for a key-store value that could not be written.
StepError ValueNotWritten(const QString& name);

// Why a call on path failed with error (an errno), as a step's error.
StepError FolderNotCreated(const QString& folder, int error);
StepError FileNotCreated(const QString& path, int error);
StepError FileNotWritten(const QString& path, int error);
StepError FileNotDeleted(const QString& path, int error);
