// "Deshacer la última restauración" in the "Juegos" menu. The work is the engine's; the window
// keeps the command enabled only while there is a restore to undo.
#include "app/unitmain.h"
#include "engine/undorestore.h"
#include "ui_unitmain.h"

void TFormMain::MenuItemUndoRestoreClick() { UndoLastRestore(); }

void TFormMain::UndoLastRestore() {
  ::UndoLastRestore(State, Prompts());
  RefreshUndoRestore();
  ShowGames();
}

// Reads only the safety copies' folder: cheap enough for each opening of the menu.
void TFormMain::RefreshUndoRestore() {
  ui->MenuItemUndoRestore->setEnabled(LastRestoreUndo(State).has_value());
}
