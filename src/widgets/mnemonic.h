#pragma once
// A caption without its keyboard mnemonic marker, as screen readers should say it.
#include <QString>

inline QString WithoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }
