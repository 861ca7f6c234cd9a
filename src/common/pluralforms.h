#pragma once
// The plural rule of a gettext catalogue ("Plural-Forms: nplurals=2; plural=(n != 1);"): a C
// expression of n that picks which msgstr[i] translates a count.
#include <QString>
#include <optional>

class PluralForms {
 public:
  // Real rules are a few dozen characters nested a few levels deep; a longer or deeper rule is
  // refused as malformed, so that a hostile catalogue cannot exhaust the stack or the time.
  static constexpr qsizetype kMaxHeaderLength = 1000;
  static constexpr int kMaxDepth = 50;

  // The rule written in a catalogue's header; nullopt when it is missing, malformed, too long
  // or too deeply nested, so the caller can fall back to DefaultRule().
  static std::optional<PluralForms> Parse(const QString& headerValue);
  // One form for 1 and another for every other count: the rule of Spanish, English and Catalan.
  static PluralForms DefaultRule();

  int Count() const { return nplurals_; }
  // The index of the form for n; -1 when the expression fails (division by zero) or gives an
  // index the catalogue does not have.
  int IndexFor(unsigned long long n) const;

 private:
  PluralForms(int nplurals, QString expression) : nplurals_(nplurals), expression_(std::move(expression)) {}
  int nplurals_;
  QString expression_;
};
