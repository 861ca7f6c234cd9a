#pragma once
#include <QByteArray>
#include <QString>

// Expands every %NAME% whose variable is set (names matched without regard to case); an unset
// name stays as written, percent signs included. When unset, AppData is the user's configuration
// folder ($XDG_CONFIG_HOME or ~/.config), HomePath is $HOME, SystemDrive is empty and Temp is
// $TMPDIR or /tmp.
QString ExpandEnvStr(const QString& szInput);

// Whether two folder paths name the same folder: a trailing "/" is added where missing, then the
// texts must be equal exactly, as Linux compares file names. Nothing else is normalised.
bool SameDir(const QString& Path1, const QString& Path2);

// A path of raw file-name bytes as messages show it: decoded as the system decodes file names.
QString ShownPath(const QByteArray& path);
