/*
 * Remembers which archives proved damaged and warns of each one once. IsDamagedArchive collects
 * the names in State.DamagedArchives, and ReportDamagedArchives shows those that
 * State.ReportedDamagedArchives does not hold yet.
 */
#include "engine/damagedarchives.h"

#include <QCoreApplication>
#include <algorithm>

#include "common/constants.h"

bool IsDamagedArchive(AppState& State, const QString& Name) {
  if (State.DamagedArchives.contains(Name)) return true;
  // Without a cloud folder nothing can be examined, so the answer is false and no name is
  // recorded.
  if (State.Config.CloudFolder.isEmpty() || State.Records.Whole(State.Config.CloudFolder, Name)) return false;
  State.DamagedArchives.insert(Name);
  return true;
}

QString DamagedArchivesText(const QStringList& Names) {
  QStringList quoted;
  for (const QString& name : Names) quoted << u'"' + name + u'"';
  return QCoreApplication::translate(
             "unitmain",
             "Estos archivos de la carpeta de la nube tienen nombre de copia de seguridad pero están dañados "
             "o no son copias de seguridad, así que no se ofrecerá restaurarlos: %1.")
      .arg(quoted.join(QStringLiteral(", ")));
}

void ReportDamagedArchives(AppState& State, UserPrompts& Prompts) {
  QStringList untold;
  for (const QString& name : std::as_const(State.DamagedArchives))
    if (!State.ReportedDamagedArchives.contains(name)) untold << name;
  if (untold.isEmpty()) return;
  std::sort(untold.begin(), untold.end());
  // Marked before the message is shown, so a call made while it is still open does not repeat it.
  for (const QString& name : std::as_const(untold)) State.ReportedDamagedArchives.insert(name);
  Prompts.ShowMessage(ProgramName, DamagedArchivesText(untold), TMsgKind::Warning);
}
