#pragma once
// The process names the add-game wizard compares: a snapshot taken while the game is not running
// and the union of the samples taken while it runs. Names are those the process monitor matches
// (a Windows game under Wine or Proton is "game.exe"), so a name picked here is one it will see.
#include <QString>
#include <QStringList>

// A sorted list of names that ignores letter case: adding a name already present in any case does
// nothing, so the spelling first seen stays.
class TProcessNames {
 public:
  void Add(const QString& Name);
  bool Contains(const QString& Name) const;
  void Clear() { names.clear(); }
  bool IsEmpty() const { return names.isEmpty(); }
  // Ascending, letter case ignored.
  const QStringList& Names() const { return names; }

 private:
  QStringList names;
};

// Adds the names of the running processes to Names; never removes one. A process table that cannot
// be read adds nothing.
void GetRunningProcesses(TProcessNames& Names);

// The wizard's candidates: the names of End that are not in Start, letter case ignored, each once,
// in ascending order.
QStringList DiffProcesses(const TProcessNames& Start, const TProcessNames& End);

// The game name the wizard proposes for a candidate: the process name itself, as the system gave it.
QString ProposedGameName(const QString& Candidate);
