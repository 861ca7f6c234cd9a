#pragma once
// Fixed-size windows that still fit their contents: the designed size, or more where the
// desktop's font or scale, or the language in use, needs it, but never more than the screen has
// room for. Called again when the texts change.
#include <QSize>

class QWidget;

void FixSizeAtLeast(QWidget* window, QSize designed);

// The room a window has on its screen: the screen's available area less the window's frame.
QSize ScreenRoomFor(const QWidget* window);
