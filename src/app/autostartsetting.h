#pragma once
// Whether Sorvane starts at the user's log-in, minimised to the notification area: the XDG
// autostart entry "Sorvane.desktop", the same one the installer writes. A session missed because
// nothing started Sorvane is a backup missed.
#include <QString>

class QWidget;

QString rsAskAutostart();
QString rsAutostartNotSaved();

// Whether an entry starts Sorvane at log-in.
bool AutostartEnabled();
// Whether the user has decided either way: an entry exists, perhaps switched off (Hidden=true)
// in the desktop's own settings.
bool AutostartDecided();
// Writes or removes the entry for the running program with "/minimized"; false when it could not.
bool SetAutostartEnabled(bool Enabled);

// At the first run: asks whether to start Sorvane at log-in (yes by default) unless the user
// already decided, and writes the entry on yes. Says so when the entry cannot be written.
void AskAutostartAtFirstRun(QWidget* parent);
