#pragma once
// The engine's questions on a terminal. Every question defaults to "no": Enter, an empty line or
// the end of input decline. Without a terminal nothing is asked: --yes answers yes to yes/no
// questions, and otherwise the question counts as refused. With OnDisplay (a game's launch, whose
// launcher has no terminal) a question without --yes goes to a window on the display first, where
// there is one.
#include <optional>

#include "engine/userprompts.h"

class TerminalPrompts : public UserPrompts {
 public:
  // AlwaysYes answers yes to yes/no questions even on a terminal, without asking.
  explicit TerminalPrompts(bool AssumeYes, bool AlwaysYes = false, bool OnDisplay = false);

  bool AskYesNo(const QString& caption, const QString& text) override;
  bool AskYesNoDefaultNo(const QString& caption, const QString& text) override;
  int AskChoice(const QString& caption, const QString& text, const QStringList& choices, int escapeChoice,
                int defaultChoice) override;
  void ShowError(const QString& caption, const QString& text) override;
  void ShowMessage(const QString& caption, const QString& text, TMsgKind kind) override;
  void RequestShutdown() override {}

  // Whether a question was answered no (Declined) or could not be put (Refused) since Reset.
  bool Declined() const { return declined; }
  bool Refused() const { return refused; }
  bool Told() const { return told; }  // a message or an error was shown
  void Reset() { declined = refused = told = false; }

 private:
  bool AskYesNoDefault(const QString& caption, const QString& text, int defaultChoice);
  // The answer in a window, when one is to be asked and could be shown.
  std::optional<int> AskInWindow(const QString& caption, const QString& text, const QStringList& choices,
                                 int escapeChoice, int defaultChoice);

  bool assumeYes;
  bool alwaysYes;
  bool terminal;
  bool onDisplay;
  bool declined = false;
  bool refused = false;
  bool told = false;
};

// "Sin terminal no se puede preguntar: añade --yes para responder que sí." and its like.
QString rsNoTerminal();
