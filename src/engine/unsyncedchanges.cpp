#include "engine/unsyncedchanges.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "common/datetimetext.h"
#include "common/errors.h"
#include "engine/lineage.h"
#include "engine/safetysnapshots.h"
#include "engine/savefiles.h"
#include "platform/rawfiles.h"

QString rsUnsyncedChanges() {
  return QCoreApplication::translate(
      "unitmain",
      "Atención: en este ordenador hay partidas guardadas de \"%1\" que han cambiado después de su "
      "última copia de seguridad (el cambio más reciente es del %2) y que no están en ninguna copia de "
      "la nube. Si restauras, esos cambios se sustituirán; se guardará una copia local que podrás "
      "recuperar con \"Deshacer la última restauración\" del menú \"Juegos\".");
}

QString UnsyncedChangesText(const QString& GameName, TDateTime NewestChange) {
  return rsUnsyncedChanges().arg(GameName, DateTimeText(NewestChange));
}

std::optional<TDateTime> NewestChangeAfter(const QString& SaveFolder, TDateTime LastSave,
                                           const LinkRules& Links) {
  if (SaveFolder.isEmpty()) return std::nullopt;
  // One conversion of the limit, then whole seconds compared per file: no time zone work per file.
  const qint64 limit = LastSave <= 0.0 ? std::numeric_limits<qint64>::min()
                                       : ToQDateTime(StripSeconds(LastSave)).toSecsSinceEpoch() + 60;
  qint64 newest = std::numeric_limits<qint64>::min();
  bool found = false;
  try {
    WalkSaveFolder(QFile::encodeName(ResolvedSaveFolder(SaveFolder)), true,
                   [&](SaveEntryKind kind, const QByteArray&, const QByteArray& path) {
                     if (kind != SaveEntryKind::File) return;
                     platform::NodeInfo info;
                     std::string error;
                     if (!platform::Inspect(path.toStdString(), true, info, error)) return;
                     if (info.modifiedSeconds >= limit && (!found || info.modifiedSeconds > newest)) {
                       newest = info.modifiedSeconds;
                       found = true;
                     }
                   },
                   Links);
  } catch (const SorvaneError&) {
    return std::nullopt;
  }
  if (!found) return std::nullopt;
  return FromQDateTime(QDateTime::fromSecsSinceEpoch(newest));
}

std::optional<TDateTime> NewestUnsyncedChange(const RGameList& Game, const LinkRules& Links) {
  if (Game.LastDigest.isEmpty())
    return NewestChangeAfter(Game.SaveFolder, HoldsUndoneRestore(Game.Process) ? 0.0 : Game.LastSave, Links);
  if (Game.SaveFolder.isEmpty() || !QFileInfo(Game.SaveFolder).isDir()) return std::nullopt;
  QList<ZipSource> files;
  try {
    files = ListSaveFiles(ResolvedSaveFolder(Game.SaveFolder), Links);
  } catch (const SorvaneError&) {
    return std::nullopt;
  }
  if (files.isEmpty()) return std::nullopt;
  const std::optional<QString> digest = SourcesDigest(files);
  if (!digest || *digest == Game.LastDigest) return std::nullopt;
  // Which file changed is not known: the newest time among them all tells the player when.
  qint64 newest = std::numeric_limits<qint64>::min();
  for (const ZipSource& file : std::as_const(files)) {
    platform::NodeInfo info;
    std::string error;
    if (platform::Inspect(file.path.toStdString(), true, info, error))
      newest = std::max<qint64>(newest, info.modifiedSeconds);
  }
  if (newest == std::numeric_limits<qint64>::min()) return std::nullopt;
  return FromQDateTime(QDateTime::fromSecsSinceEpoch(newest));
}
