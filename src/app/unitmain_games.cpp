// Adding, managing and templating games from the main window's "Juegos" menu.
#include "app/unitmain.h"

// The game management windows arrive with their own work; until then these do nothing.
void TFormMain::AddGame() {}
void TFormMain::ManageGames() {}
void TFormMain::DoTemplates() {}
