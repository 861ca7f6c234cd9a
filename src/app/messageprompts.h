#pragma once
// The engine's questions and messages as real message boxes over a window, with the program's
// name as caption. The engine raises them by itself (a sweep's restore question, a failed backup),
// so each box ignores keys for its first second. A shutdown request goes to the function given (the main window's DoShutdown).
#include <QPointer>
#include <QWidget>
#include <functional>

#include "engine/userprompts.h"

class MessagePrompts : public UserPrompts {
 public:
  MessagePrompts(QWidget* parent, std::function<void()> requestShutdown);

  bool AskYesNo(const QString& caption, const QString& text) override;  // "Sí" / "No"
  bool AskYesNoDefaultNo(const QString& caption, const QString& text) override;
  int AskChoice(const QString& caption, const QString& text, const QStringList& choices, int escapeChoice,
                int defaultChoice) override;
  void ShowError(const QString& caption, const QString& text) override;
  void ShowMessage(const QString& caption, const QString& text, TMsgKind kind) override;
  void RequestShutdown() override;

 private:
  QPointer<QWidget> parent;
  std::function<void()> requestShutdown;
};
