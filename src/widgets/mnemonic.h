#pragma once
// Keyboard mnemonics ("&Salir": Alt+S) of captions.
#include <QString>
#include <QStringList>

class QAbstractButton;

// A caption without its keyboard mnemonic marker, as screen readers should say it.
inline QString WithoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

// The captions with a mnemonic on each one that has none yet: the first of its letters or digits
// that no other caption of the list uses, so that the keys stay distinct. A caption whose every
// letter is taken stays without one.
QStringList WithMnemonics(const QStringList& captions);

// A button that shows no words ("...") takes its screen-reader name, its tooltip and its Alt key
// from caption ("&Examinar carpetas").
void NameWordlessButton(QAbstractButton* button, const QString& caption);
