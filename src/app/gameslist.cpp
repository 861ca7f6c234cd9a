/*
 * Shows the games as tree rows in list order, or a label in their place when there are none. A
 * refill throws all rows away and builds new ones; the index kept in each row carries the
 * selection across.
 */
#include "app/gameslist.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

#include "common/datetimetext.h"

QString GameStateText(TGameState State) {
  switch (State) {
    case TGameState::Disabled:
      return QCoreApplication::translate("gameslist", "Desactivado");
    case TGameState::Playing:
      return QCoreApplication::translate("gameslist", "Jugando");
    case TGameState::NewerInCloud:
      return QCoreApplication::translate("gameslist", "Hay una partida más reciente en la nube");
    case TGameState::NotBackedUp:
      return QCoreApplication::translate("gameslist", "Aún sin copia de seguridad");
    case TGameState::Parted:
      return QCoreApplication::translate("gameslist", "Separada de la de otro ordenador");
    case TGameState::OnlyHere:
      return QCoreApplication::translate("gameslist", "Solo en este ordenador");
    case TGameState::Saved:
      return QCoreApplication::translate("gameslist", "Guardado");
  }
  // Reached only by a value that no case names; its cell stays empty.
  return QString();
}

QString rsNoArchive() { return QCoreApplication::translate("gameslist", "Ninguna"); }

void FillGamesList(QTreeWidget* list, QLabel* empty, const TGameList& Games,
                   const QList<TGameState>& States) {
  const QTreeWidgetItem* current = list->currentItem();
  // Read before clear() deletes the items, current among them. With nothing selected, -1 matches
  // no row.
  const int selected = current ? current->data(0, GameIndexRole).toInt() : -1;
  list->clear();
  for (qsizetype i = 0; i < Games.size(); ++i) {
    const RGameList& game = Games[i];
    const TDateTime newest = NewestArchive(game);
    // States may be shorter than Games: with 2 states for 3 games, the third row takes its state
    // from GameState(game).
    auto* row = new QTreeWidgetItem(
        list, {game.Name, GameStateText(i < States.size() ? States[i] : GameState(game)),
               DateTimeTextNever(game.LastSave), newest == 0.0 ? rsNoArchive() : DateTimeText(newest)});
    row->setData(0, GameIndexRole, int(i));
    if (i == selected) list->setCurrentItem(row);
  }
  // Widths come from the contents, so this waits until the rows are in.
  for (int c = 0; c < list->columnCount(); ++c) list->resizeColumnToContents(c);
  list->setVisible(!Games.isEmpty());
  empty->setVisible(Games.isEmpty());
}
