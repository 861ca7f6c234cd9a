// Checks for a newer program and template list, and what the main window does with the answer.
// The work is the update engine's; the window adds its message boxes and the busy cursor.
#include <QApplication>
#include <QCursor>

#include "app/unitmain.h"
#include "app/updateservices.h"
#include "engine/updates.h"

UpdateServices& MainWindowUpdateServices() {
  static UpdateServices services = [] {
    UpdateServices s;
    s.SetBusy = [](bool busy) {
      if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
      else
        QApplication::restoreOverrideCursor();
    };
    return s;
  }();
  return services;
}

namespace {
TUpdates Updates(TFormMain& form) { return TUpdates(form.State, form.Prompts(), MainWindowUpdateServices()); }
}  // namespace

qint32 TFormMain::CheckUpdate() { return Updates(*this).CheckUpdate(); }
qint32 TFormMain::CheckUpdateTemplate() { return Updates(*this).CheckUpdateTemplate(); }
void TFormMain::AskToUpdate() { Updates(*this).AskToUpdate(); }
void TFormMain::DoUpdate() { Updates(*this).DoUpdate(); }
void TFormMain::DoUpdateTemplate() { Updates(*this).DoUpdateTemplate(); }

void TFormMain::MenuItemSearchUpgradesClick() { Updates(*this).SearchUpgrades(); }
void TFormMain::MenuItemUpgradeTemplatesClick() { Updates(*this).UpgradeTemplates(); }
