#include "app/messageprompts.h"

#include "common/texttools.h"
#include "widgets/modal.h"

MessagePrompts::MessagePrompts(QWidget* parent, std::function<void()> requestShutdown)
    : parent(parent), requestShutdown(std::move(requestShutdown)) {}

// The button words follow a language switch made while a box is open; the caption and text come
// from the engine already translated.
bool MessagePrompts::AskYesNo(const QString& caption, const QString& text) {
  // Escape and the close button answer no, as does a box closed by a pending shutdown.
  return ShowUnaskedMessageBox(parent, QMessageBox::Question, caption, text, {rsYes, rsNo}, 1, 0) == 0;
}

bool MessagePrompts::AskYesNoDefaultNo(const QString& caption, const QString& text) {
  return ShowUnaskedMessageBox(parent, QMessageBox::Question, caption, text, {rsYes, rsNo}, 1, 1) == 0;
}

int MessagePrompts::AskChoice(const QString& caption, const QString& text, const QStringList& choices,
                              int escapeChoice, int defaultChoice) {
  QList<LiveText> words;
  for (const QString& c : choices) words.append(LiveText(c));
  return ShowLiveMessageBox(parent, QMessageBox::Question, caption, text, words, escapeChoice, defaultChoice);
}

void MessagePrompts::ShowError(const QString& caption, const QString& text) {
  ShowUnaskedMessageBox(parent, QMessageBox::Critical, caption, text, {rsOK}, 0, 0);
}

void MessagePrompts::ShowMessage(const QString& caption, const QString& text, TMsgKind kind) {
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (kind) {
    case TMsgKind::Information:
      icon = QMessageBox::Information;
      break;
    case TMsgKind::Warning:
      icon = QMessageBox::Warning;
      break;
    case TMsgKind::Error:
      icon = QMessageBox::Critical;
      break;
  }
  ShowUnaskedMessageBox(parent, icon, caption, text, {rsOK}, 0, 0);
}

void MessagePrompts::RequestShutdown() {
  if (requestShutdown) requestShutdown();
}
