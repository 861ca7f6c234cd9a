#pragma once
// Failures of a restore as a player can read them: the files are named where they belong in the
// save folder, not in the restore's hidden work folder, and the system's terse reasons ("File
// exists", "Function not implemented") become what they mean for the saves.
#include <QByteArray>
#include <QString>

// text with every path below work/new (the extracted tree) named at its place below folder, and
// the system texts for the usual causes replaced by a plain reason.
QString ReadableRestoreError(QString text, const QByteArray& work, const QByteArray& folder);
