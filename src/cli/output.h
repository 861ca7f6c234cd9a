#pragma once
// Lines for people on standard output, errors and questions on standard error, UTF-8.
#include <QString>

void Say(const QString& line);
void Complain(const QString& line);
// Without a line end, for a question the answer follows on the same line.
void Prompt(const QString& text);
