#pragma once
// How the engine asks the user. The windows answer with real message boxes; tests answer from
// a script. The engine never includes a widget header.
#include <QString>
#include <QStringList>

// The icon of a message box.
enum class TMsgKind { Information, Warning, Error };

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  // A yes/no question; true for yes. Closing the box counts as no.
  virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
  // The same question with "No" as the default button (Enter answers no), for answers that
  // could lose something that exists only on this computer.
  virtual bool AskYesNoDefaultNo(const QString& caption, const QString& text) = 0;
  // A question with a button per choice, in order; the position of the one pressed, or -1 when the
  // box was closed otherwise. Escape answers EscapeChoice, Enter DefaultChoice. The default
  // answers -1, as a box that was closed.
  virtual int AskChoice(const QString& caption, const QString& text, const QStringList& choices, int escapeChoice,
                        int defaultChoice) {
    (void)caption, (void)text, (void)choices, (void)escapeChoice, (void)defaultChoice;
    return -1;
  }
  // A message with a single OK button.
  virtual void ShowError(const QString& caption, const QString& text) = 0;
  // A message with the icon of its kind and a single button "Aceptar".
  virtual void ShowMessage(const QString& caption, const QString& text, TMsgKind kind) = 0;
  // DoShutdown: the program ends at the next turn of its event loop. Returns at once; the
  // caller's code goes on, and message boxes opened meanwhile close as cancelled.
  virtual void RequestShutdown() = 0;
};
