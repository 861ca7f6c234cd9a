#pragma once
// The command line `sorvane` and its question window `sorvane-question` beside Sorvane, and
// what makes `sorvane` usable from a shell as the Debian package makes it: a link on the PATH,
// the manual page and the bash completion. Each of those goes only where the system has the
// folder for it, and never over a file that a system package owns (dpkg's records would be
// wrong) or over a file of somebody else's on the PATH.
#include <QString>

// Names of the sources in the current folder, beside the other files installed.
extern const QString CommandManualSource;      // "sorvane.1"
extern const QString CommandCompletionSource;  // "sorvane.bash-completion"

// Copies the two programs into installPath and puts the extras in place; raises a step error.
void InstallCommandLine(const QString& installPath);

// Removes what InstallCommandLine made for installPath: the programs, the link when it still
// leads there, the manual page and the completion unless a package owns them.
void RemoveCommandLine(const QString& installPath);
