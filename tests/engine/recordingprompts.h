/*
 * Plays the user without ever waiting: both yes/no questions return nextAnswer, and questions,
 * errors and messages go into one list in the order they came.
 */
#pragma once
// Answers the engine's questions from a script and records every message it was shown.
#include <QList>
#include <QString>

#include "engine/userprompts.h"

class RecordingPrompts : public UserPrompts {
 public:
  struct Shown {
    QString caption, text;
    TMsgKind kind;
  };
  // Stays in force for every question until a test changes it.
  bool nextAnswer = false;
  QList<Shown> shown;
  int shutdownRequests = 0;

  bool AskYesNo(const QString& caption, const QString& text) override {
    shown.append({caption, text, TMsgKind::Information});
    return nextAnswer;
  }
  bool AskYesNoDefaultNo(const QString& caption, const QString& text) override {
    // Recorded through AskYesNo, so the list does not tell the two kinds apart.
    return AskYesNo(caption, text);
  }
  void ShowError(const QString& caption, const QString& text) override {
    shown.append({caption, text, TMsgKind::Error});
  }
  void ShowMessage(const QString& caption, const QString& text, TMsgKind kind) override {
    shown.append({caption, text, kind});
  }
  void RequestShutdown() override { ++shutdownRequests; }
};
