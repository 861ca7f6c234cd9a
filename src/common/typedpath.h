#pragma once
// Paths as people type them into a folder box.
#include <QString>

// The path a typed text means: blanks around it dropped, a leading "~" (alone or before "/") as
// the home folder, "$NAME" and "${NAME}" as the variable's value (names as written, the shell's
// rule) and "%NAME%" as ExpandEnvStr reads it. A variable that is not set stays as written, so a
// mistake shows in the path instead of vanishing. One pass: values are not expanded again.
QString ExpandTypedPath(const QString& typed);
