#include "common/texttools.h"

#include <QCoreApplication>

QString rsYes() { return QCoreApplication::translate("unittools", "Sí"); }
QString rsNo() { return QCoreApplication::translate("unittools", "No"); }
QString rsNever() { return QCoreApplication::translate("unittools", "Nunca"); }

QString Bool2Str(bool Bool) { return Bool ? rsYes() : rsNo(); }

bool Str2Bool(const QString& Str) { return Str == rsYes(); }

QString ParStr(const QString& Str, quint8 Index, QChar Separator) {
  QString result;
  int field = 1;
  for (const QChar c : Str) {
    if (c == Separator)
      ++field;
    else if (field == Index)
      result += c;
  }
  return result;
}
