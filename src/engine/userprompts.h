#pragma once
// How the engine asks the user. The windows answer with real message boxes; tests answer from
// a script. The engine never includes a widget header.
#include <QString>

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  // A yes/no question; true for yes. Closing the box counts as no.
  virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
  // A message with a single OK button.
  virtual void ShowError(const QString& caption, const QString& text) = 0;
};
