/*
 * Answers the engine's questions from the first source that can: a window if one was asked for,
 * then the yes options, then a line typed at the terminal. What cannot be asked is answered with
 * the cautious choice. Flags record whether that happened or the user said no; they add up over
 * questions, so a caller interested in one calls Reset before it. Questions and messages go to
 * stderr, which keeps stdout free for results.
 */
#include "cli/terminalprompts.h"

#include <QCoreApplication>
#include <iostream>
#include <optional>
#include <string>

#include "cli/displayquestion.h"
#include "cli/output.h"
#include "common/texttools.h"
#include "platform/terminal.h"

QString rsNoTerminal() {
  return QCoreApplication::translate(
      "cli", "No hay un terminal en el que preguntar: no se ha hecho nada. Añade --yes para responder que sí.");
}

namespace {
QString rsYesNoSuffix() { return QCoreApplication::translate("cli", " (s/N): "); }
// The answers taken as yes besides the English "y" and "yes", which always count.
QStringList YesWords() {
  // Compared with an answer already in lower case, so a translation has to list its words that way
  // too. Empty parts are skipped, or a stray comma would turn a bare Enter into a yes.
  return QCoreApplication::translate("cli", "s,si,sí").split(u',', Qt::SkipEmptyParts);
}

std::optional<QString> ReadLine() {
  std::string line;
  // Nullopt means the input ended; a bare Enter gives an empty string instead.
  if (!std::getline(std::cin, line)) return std::nullopt;
  return QString::fromUtf8(line).trimmed();
}
}  // namespace

TerminalPrompts::TerminalPrompts(bool AssumeYes, bool AlwaysYes, bool OnDisplay)
    : assumeYes(AssumeYes), alwaysYes(AlwaysYes), terminal(platform::StandardInputIsTerminal()), onDisplay(OnDisplay) {}

std::optional<int> TerminalPrompts::AskInWindow(const QString& caption, const QString& text, const QStringList& choices,
                                                int escapeChoice, int defaultChoice) {
  // Either yes option rules the window out, so a launch with --yes does not wait for a click.
  if (!onDisplay || alwaysYes || assumeYes) return std::nullopt;
  const std::optional<int> chosen = AskOnDisplay(caption, text, choices, escapeChoice, defaultChoice);
  // Closing the window reports the escape choice too, so both count as declining.
  if (chosen && *chosen == escapeChoice) declined = true;
  return chosen;
}

bool TerminalPrompts::AskYesNo(const QString& caption, const QString& text) {
  // Choice 0 is yes, so the window starts on yes here and on no in AskYesNoDefaultNo.
  return AskYesNoDefault(caption, text, 0);
}

bool TerminalPrompts::AskYesNoDefault(const QString& caption, const QString& text, int defaultChoice) {
  // The order of the buttons fixes the meaning of the index: 0 is yes, and 1, also the escape
  // choice, is no.
  if (const std::optional<int> chosen = AskInWindow(caption, text, {rsYes(), rsNo()}, 1, defaultChoice))
    return *chosen == 0;
  // The text is still shown when nobody is asked, so a log tells what was agreed to. On a terminal
  // assumeYes alone does not get here: the question is put all the same.
  if (!terminal || alwaysYes) {
    Complain(text);
    if (alwaysYes) return true;
    if (assumeYes) return true;
    refused = true;
    return false;
  }
  Prompt(text + rsYesNoSuffix());
  const std::optional<QString> answer = ReadLine();
  const QString word = answer ? answer->toLower() : QString();
  if (word == u"y" || word == u"yes" || YesWords().contains(word)) return true;
  // At the end of input no Enter was typed, so the cursor still stands behind the question; this
  // ends that line.
  if (!answer) Complain(QString());
  declined = true;
  return false;
}

// The terminal's questions always default to no; the window's as the engine asks.
bool TerminalPrompts::AskYesNoDefaultNo(const QString& caption, const QString& text) {
  return AskYesNoDefault(caption, text, 1);
}

int TerminalPrompts::AskChoice(const QString& caption, const QString& text, const QStringList& choices,
                               int escapeChoice, int defaultChoice) {
  if (const std::optional<int> chosen = AskInWindow(caption, text, choices, escapeChoice, defaultChoice))
    return *chosen;
  Complain(text);
  // Tested after the text is printed, so the user can read what was left undecided.
  if (!terminal) {
    // --yes cannot tell which choice was meant.
    refused = true;
    return escapeChoice;
  }
  for (qsizetype i = 0; i < choices.size(); ++i) Complain(QStringLiteral("  %1) %2").arg(i + 1).arg(choices[i]));
  Prompt(QCoreApplication::translate("cli", "Elige un número (Intro: %1): ").arg(escapeChoice + 1));
  const std::optional<QString> answer = ReadLine();
  bool ok = false;
  const int n = answer ? answer->toInt(&ok) : 0;
  // People count from 1 and callers from 0: of three choices, "2" returns 1, while "0", "4", a
  // word or a bare Enter falls through to the escape choice.
  if (ok && n >= 1 && n <= choices.size()) return n - 1;
  declined = true;
  return escapeChoice;
}

void TerminalPrompts::ShowError(const QString& caption, const QString& text) {
  (void)caption;
  // Lets a caller find out through Told() that the user has already had an explanation.
  told = true;
  Complain(text);
}

void TerminalPrompts::ShowMessage(const QString& caption, const QString& text, TMsgKind kind) {
  (void)caption, (void)kind;
  told = true;
  Complain(text);
}
