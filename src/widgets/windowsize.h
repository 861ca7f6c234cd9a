#pragma once
// Fixed-size windows that still fit their contents: the designed size, or more where the
// desktop's font or scale, or the language in use, needs it. Called again when the texts change.
#include <QSize>

class QWidget;

void FixSizeAtLeast(QWidget* window, QSize designed);
