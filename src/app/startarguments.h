#pragma once
// Sorvane's command line: its usage, and what a later start's arguments mean to the copy that
// already runs (they reach it over the session bus, SingleInstance).
#include <QString>
#include <QStringList>

class SingleInstance;
class TFormMain;

// Command-line switches match whole and without regard to ASCII letter case only, so that no
// other alphabet's case rules make a different word match.
bool SameTextASCII(const QString& a, const QString& b);

// "--help" or "-h" anywhere: the usage is printed and nothing else happens.
bool AsksForHelp(const QStringList& Arguments);
QString rsUsage();

// A later start's arguments as the running copy takes them.
struct RHandedArguments {
  bool Minimized = false;  // "/minimized": a log-in start, the window stays where it is
  QString Language;        // "--lang CODE": the interface language to switch to
  QStringList NotApplied;  // why the others change nothing, one sentence each
};
RHandedArguments ReadHandedArguments(const QStringList& Arguments);

// Switches the running copy's language for the rest of the run; false when there is no
// translation into it (the texts stay as they are).
bool SwitchLanguage(const QString& Code);
QString rsNoSuchLanguage(const QString& Code);

// What the running copy does with a later start: applies its arguments, comes to the front
// unless it was a log-in start, and says in a message why an argument changes nothing. Handled
// after the bus call is answered, so that a message box does not keep the later start waiting.
void ConnectLaterStarts(SingleInstance& Instance, TFormMain* Main);
