#pragma once
// How a language identifier from the command line, LANG or the system becomes a catalogue file.
#include <QString>
#include <QStringList>

// The word after "--lang", "-l" or "--LANG" (or the value of "--lang=xx"); empty when none.
QString LanguageFromArguments(const QStringList& args);

// The automatic choice at program start: the command line, else LANG, else the system language.
QString AutomaticLanguageId(const QStringList& args);

// The identifiers to try for one, most specific first: "ca_ES.UTF-8" gives "ca_ES" then "ca".
// Nothing for "C", "POSIX" or a text that is not a language code: the code becomes part of a file
// name, so a value such as "../x" must never reach the file system.
QStringList LanguageCandidates(const QString& id);

// The catalogue of program for code in folder: folder/program.code.po, else
// folder/code/program.po; empty when neither is a file or folder is empty.
QString FindCatalogue(const QString& folder, const QString& program, const QString& code);

// The user's language identifiers as the system gives them: the full one (LANG, e.g.
// "es_ES.UTF-8", else the system locale's name) and the short one ("es").
QString UserLanguageId();
QString UserLanguageShortId();
