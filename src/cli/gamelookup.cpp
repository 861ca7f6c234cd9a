/*
 * Turns what the user typed into an index in the game list. One pass sorts the games into whole
 * matches and mere containing ones; only a single whole match is accepted, and the rest serves to
 * tell the user what could have been meant.
 */
#include "cli/gamelookup.h"

#include <QCoreApplication>

#include "cli/output.h"

namespace {
QString Describe(const RGameList& Game) { return QStringLiteral("  %1 (%2)").arg(Game.Name, Game.Process); }

void List(const TGameList& Games, const QList<qint32>& Which) {
  for (const qint32 i : Which) Complain(Describe(Games[i]));
}
}  // namespace

qint32 FindGame(const TGameList& Games, const QString& Given) {
  QList<qint32> exact, partial;
  for (qint32 i = 0; i < Games.size(); ++i) {
    const RGameList& g = Games[i];
    // One test covers name and process, so a game matching by both is added once and does not look
    // ambiguous.
    if (g.Name.compare(Given, Qt::CaseInsensitive) == 0 || g.Process.compare(Given, Qt::CaseInsensitive) == 0)
      exact.append(i);
    else if (g.Name.contains(Given, Qt::CaseInsensitive) || g.Process.contains(Given, Qt::CaseInsensitive))
      partial.append(i);
  }
  if (exact.size() == 1) return exact.first();
  if (exact.size() > 1) {
    Complain(QCoreApplication::translate("cli", "\"%1\" nombra más de un juego:").arg(Given));
    List(Games, exact);
    return -1;
  }
  Complain(QCoreApplication::translate("cli", "No hay ningún juego \"%1\".").arg(Given));
  // A partial match is only suggested, even when it is the only one: a command must not act on a
  // guessed game.
  if (partial.isEmpty())
    for (qint32 i = 0; i < Games.size(); ++i) partial.append(i);
  if (!partial.isEmpty()) {
    Complain(QCoreApplication::translate("cli", "Juegos:"));
    List(Games, partial);
  }
  return -1;
}
