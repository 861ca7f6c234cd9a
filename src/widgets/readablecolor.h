#pragma once
// Colours for links and notices that stay readable on the desktop's light or dark theme: the
// theme's own link colour and a red, each moved in lightness until its contrast with the window
// background reaches the readable minimum.
#include <QColor>
#include <QPalette>

class QWidget;

// Contrast ratio of two colours by the WCAG 2 formula, from 1 (same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// wanted, with its hue kept, made lighter or darker until it reaches minimum against background.
QColor ReadableOn(const QColor& wanted, const QColor& background, double minimum = 4.5);

QColor LinkColor(const QPalette& palette);
QColor WarningColor(const QPalette& palette);

// Text of w in that colour, in every state (a notice may stand in a disabled group).
void PaintText(QWidget* w, const QColor& color);
