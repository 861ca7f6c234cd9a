#pragma once
// A question in a window on the user's display, asked by sorvane-question beside this program:
// game launchers start `sorvane wrap` without a terminal, often in a full-screen session.
#include <QString>
#include <QStringList>
#include <optional>

// Whether a display is there to ask on (X11 or Wayland) and the question program beside this one.
bool CanAskOnDisplay();

// The index of the button chosen (Escape when the window was closed); nullopt when no window could
// be shown (no display, the program missing or failing).
std::optional<int> AskOnDisplay(const QString& Caption, const QString& Text, const QStringList& Buttons,
                                int Escape, int Default);
