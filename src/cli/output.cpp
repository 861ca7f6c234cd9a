/*
 * Writes text as UTF-8 and flushes at once, so lines show in order even when output goes to a
 * pipe.
 */
#include "cli/output.h"

#include <cstdio>

void Say(const QString& line) {
  std::fputs((line + u'\n').toUtf8().constData(), stdout);
  std::fflush(stdout);
}

void Complain(const QString& line) {
  std::fputs((line + u'\n').toUtf8().constData(), stderr);
  std::fflush(stderr);
}

void Prompt(const QString& text) {
  std::fputs(text.toUtf8().constData(), stderr);
  std::fflush(stderr);
}
