#pragma once
// The errors that helpers raise to their callers. what() is the text the user sees (already
// translated where it is a message of ours), UTF-8.
#include <QString>
#include <stdexcept>

class SorvaneError : public std::runtime_error {
 public:
  explicit SorvaneError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString Text() const { return QString::fromUtf8(what()); }
};

// Text that cannot be read as a number, date or version.
class EConvertError : public SorvaneError {
  using SorvaneError::SorvaneError;
};

// A key store (registry) value of another type than the read, or a store that cannot be used.
class ERegistryException : public SorvaneError {
  using SorvaneError::SorvaneError;
};

// A file that cannot be read or written.
class EFileError : public SorvaneError {
  using SorvaneError::SorvaneError;
};
