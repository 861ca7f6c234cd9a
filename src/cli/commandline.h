#pragma once
// Each command's own options, parsed with its --help.
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Adds --help, parses Args (the words after the command's name) and returns -1 to go on; otherwise
// the help was printed (ExitDone) or the usage error told (ExitUsage), and that code is returned. Synopsis: the
// words after the command in the help's first line, e.g. "[--json]".
int ParseCommand(QCommandLineParser& Parser, const QString& Command, const QString& Synopsis,
                 const QStringList& Args);

// The option that answers yes to every question when there is no terminal.
QCommandLineOption YesOption();
