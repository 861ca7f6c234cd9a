/*
 * Keeps process names in one sorted list that ignores case, so that repeated samples merge without
 * duplicates and DiffProcesses can look each name up in the starting snapshot by binary search.
 */
#include "engine/processnames.h"

#include <algorithm>

#include "platform/processes.h"

namespace {
bool LessIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }
}  // namespace

void TProcessNames::Add(const QString& Name) {
  const auto at = std::lower_bound(names.begin(), names.end(), Name, LessIgnoringCase);
  // With "Game.exe" stored, adding "GAME.EXE" stops here; otherwise at is the place that keeps the
  // order Contains depends on.
  if (at != names.end() && at->compare(Name, Qt::CaseInsensitive) == 0) return;
  names.insert(at, Name);
}

bool TProcessNames::Contains(const QString& Name) const {
  return std::binary_search(names.cbegin(), names.cend(), Name, LessIgnoringCase);
}

void GetRunningProcesses(TProcessNames& Names) {
  for (const std::string& name : platform::RunningProcessNames()) Names.Add(QString::fromUtf8(name));
}

QStringList DiffProcesses(const TProcessNames& Start, const TProcessNames& End) {
  QStringList candidates;
  for (const QString& name : End.Names())
    if (!Start.Contains(name)) candidates.append(name);
  return candidates;
}

QString ProposedGameName(const QString& Candidate) { return Candidate; }
