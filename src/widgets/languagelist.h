#pragma once
// The list of interface languages that both programs show in a scroll box: one radio button per
// entry of Languages, and a click applies that language at once.
//
// The scroll box's Tag (see tag.h) is the result: -1 from the moment the list is filled until a
// language is clicked, then that language's index in Languages.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <functional>

#include "common/i18n.h"

extern QList<QPointer<QRadioButton>> LangRadioButtons;
extern QPointer<QScrollArea> LanguagesScrollBox;

// A button's text for a language, read again at each relabelling.
using LanguageLabel = std::function<QString(const TLanguages&)>;

// Fills ScrollBox: makes the buttons when ScrollBox does not hold them yet (the one matching
// GetDefaultLang() checked), else relabels the existing ones without touching their check state.
// Label names the languages; empty: the name in the language itself, then in parentheses the
// name in the language in effect when the table was built.
void ListLanguages(QScrollArea* ScrollBox, LanguageLabel Label = {});

// The holder of the change handler. The handler uses only the globals above and the button that
// changed, so no instance is needed; the function is bound directly to the buttons' toggled signal.
class TFormDummy {
 public:
  static void RadioButtonLanguageChange(QRadioButton* Sender);
};
