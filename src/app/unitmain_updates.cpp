// Checks for a newer program and template list, and what the main window does with the answer.
#include "app/unitmain.h"

// The checks arrive with the update engine; until then no update is ever offered.
qint32 TFormMain::CheckUpdate() { return 0; }
qint32 TFormMain::CheckUpdateTemplate() { return 0; }
void TFormMain::AskToUpdate() {}
void TFormMain::DoUpdate() {}
void TFormMain::DoUpdateTemplate() {}

void TFormMain::MenuItemSearchUpgradesClick() {}
void TFormMain::MenuItemUpgradeTemplatesClick() {}
