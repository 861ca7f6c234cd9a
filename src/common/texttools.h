#pragma once
// Small text helpers and the words they use. The words are translated at each call, so they
// follow a change of the interface language.
#include <QChar>
#include <QString>

QString rsYes();    // "Sí"
QString rsNo();     // "No"
QString rsNever();  // "Nunca"

QString Bool2Str(bool Bool);
// True only for the current rsYes() text, exactly (letter case included).
bool Str2Bool(const QString& Str);

// The Index-th field (from 1) of Str split at Separator; fields are not trimmed, empty fields
// count. Index 0 or beyond the last field gives "".
QString ParStr(const QString& Str, quint8 Index, QChar Separator);
