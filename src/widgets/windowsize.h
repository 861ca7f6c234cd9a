#pragma once
// Fixed-size windows that still fit their contents: the designed size, or more where the
// desktop's font or scale needs it.
#include <QSize>

class QWidget;

void FixSizeAtLeast(QWidget* window, QSize designed);
