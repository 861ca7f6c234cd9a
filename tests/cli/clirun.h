#pragma once
// The sorvane program run as a script runs it: in C, with no display (no window asks unless a
// test gives one of its own) and its standard input closed.
#include <QString>
#include <QStringList>

struct Ran {
  int code = -1;
  QString out, err;
  QString All() const { return out + err; }
};

Ran RunSorvane(const QStringList& args);
