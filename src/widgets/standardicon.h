#pragma once
// Standard buttons (OK, Cancel, a folder) look as the desktop's own dialogs do: with the theme's
// icon where the desktop shows icons on dialog buttons (KDE), without one where it does not (GNOME).
#include <QStyle>

class QAbstractButton;

void SetStandardIcon(QAbstractButton* button, QStyle::StandardPixmap icon);
