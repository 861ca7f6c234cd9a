/*
 * Each query or change goes straight to the platform layer under one entry name, with no copy of
 * the setting kept here, so a change made elsewhere shows at the next call. The first-run question
 * runs on top of these: it stops if a decision exists, writes the entry only on yes, and warns
 * only if that write fails.
 */
#include "app/autostartsetting.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "common/constants.h"
#include "common/texttools.h"
#include "engine/configstore.h"
#include "platform/autostart.h"
#include "platform/executable.h"
#include "widgets/modal.h"

QString rsAskAutostart() {
  return QCoreApplication::translate(
      "autostart",
      "¿Quieres que Sorvane se inicie al iniciar la sesión?\nAsí no se pierde ninguna partida: Sorvane "
      "espera en el área de notificación y guarda cada juego al cerrarlo.\nPuedes cambiarlo en la "
      "configuración.");
}
QString rsAutostartNotSaved() {
  return QCoreApplication::translate("autostart", "No se ha podido cambiar el inicio automático:\n%1");
}

namespace {
std::string EntryName() { return ProgramName.toStdString(); }

// The picture installed beside the program, else the icon theme's name the package installs.
std::string IconFor(const QString& folder) {
  // The name is appended with no separator, so folder must end in a slash: "/opt/s/" gives
  // "/opt/s/sorvane.png".
  const QString picture = folder + QStringLiteral("sorvane.png");
  return QFileInfo(picture).isFile() ? picture.toStdString() : std::string("sorvane");
}
}  // namespace

bool AutostartEnabled() { return platform::GetAutostart(EntryName()) == platform::AutostartState::Enabled; }

// An entry that is present but switched off gives true here and false from AutostartEnabled.
bool AutostartDecided() { return platform::GetAutostart(EntryName()) != platform::AutostartState::Absent; }

bool SetAutostartEnabled(bool Enabled) {
  return platform::SetAutostart(EntryName(), Enabled, platform::ExecutablePath(), EntryName(), "/minimized",
                                IconFor(ProgramFolder()));
}

void AskAutostartAtFirstRun(QWidget* parent) {
  if (AutostartDecided()) return;
  const int answer = ShowUnaskedMessageBox(parent, QMessageBox::Question, ProgramName, rsAskAutostart,
                                           {rsYes, rsNo}, 1, 0);
  // Yes is button 0. Any other answer returns before the write, leaving the entry absent; a
  // successful write returns too.
  if (answer != 0 || SetAutostartEnabled(true)) return;
  const QString entry = QString::fromStdString(platform::AutostartEntryPath(EntryName()));
  // The lambda holds its own copy of the path, so the box can build the text whenever it calls it.
  ShowUnaskedMessageBox(parent, QMessageBox::Warning, ProgramName, [entry] { return rsAutostartNotSaved().arg(entry); },
                        {rsOK}, 0);
}
