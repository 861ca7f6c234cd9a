/*
 * Keeps the rows of a listing in one JSON file together with a hash of what they depended on.
 * ListCacheKey computes that hash from settings and file stamps, ReadListCache hands the rows back
 * only if the stored hash equals it, and WriteListCache replaces the file. Nothing is ever expired
 * by time: a changed input gives another key, and the old rows simply stop matching.
 */
#include "cli/listcache.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "common/datetimetext.h"
#include "common/i18n.h"
#include "engine/gameliststore.h"
#include "engine/lineagesweep.h"
#include "platform/rawfiles.h"

namespace {
// Part of the key, so a new number makes rows stored under the former one unusable.
constexpr int kVersion = 2;

QString CachePath(const AppState& State) {
  return State.Config.DataFolder.isEmpty() ? QString() : State.Config.DataFolder + QStringLiteral("/SorvaneList.cache");
}

// Size, modification time and identity of a file; empty when it cannot be looked at.
QString FileStamp(const QString& Path) {
  platform::NodeInfo info;
  std::string error;
  if (Path.isEmpty() || !platform::Inspect(QFile::encodeName(Path).toStdString(), true, info, error) ||
      info.type != platform::NodeType::File)
    return QString();
  // Device and inode tell apart a file that was replaced by another of the same size and time.
  return QStringLiteral("%1:%2:%3.%4:%5")
      .arg(info.device)
      .arg(info.inode)
      .arg(info.modifiedSeconds)
      .arg(info.modifiedNanoseconds)
      .arg(info.size);
}
}  // namespace

QString ListCacheKey(const AppState& State) {
  const QString games = FileStamp(GameListFilePath(State.Config));
  if (games.isEmpty()) return QString();
  // No cloud folder, or a missing one, keys as such: its appearing changes the stamp.
  const QStringList parts{QString::number(kVersion),
                          State.Config.CloudFolder,
                          CloudFolderStamp(State.Config.CloudFolder),
                          GameListFilePath(State.Config),
                          games,
                          GetDefaultLang(),
                          RegionalSettings().name()};
  // The separator keeps neighbouring parts distinct: "ab", "c" and "a", "bc" would otherwise join
  // to the same text.
  return QString::fromLatin1(
      QCryptographicHash::hash(parts.join(u'\x1f').toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QJsonArray> ReadListCache(const AppState& State, const QString& Key) {
  // A file without a "key" entry yields an empty string below, which an empty Key would match.
  if (Key.isEmpty()) return std::nullopt;
  QFile file(CachePath(State));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Broken JSON gives an empty object, which fails the key test like any stale file.
  const QJsonObject kept = QJsonDocument::fromJson(file.readAll()).object();
  if (kept.value(QStringLiteral("key")).toString() != Key || !kept.value(QStringLiteral("rows")).isArray())
    return std::nullopt;
  return kept.value(QStringLiteral("rows")).toArray();
}

void WriteListCache(const AppState& State, const QString& Key, const QJsonArray& Rows) {
  const QString path = CachePath(State);
  if (Key.isEmpty() || path.isEmpty()) return;
  // QSaveFile writes to a temporary file and puts it in place at commit(), so a reader finds the
  // old rows or the new ones, not half of them.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QJsonDocument(QJsonObject{{"key", Key}, {"rows", Rows}}).toJson(QJsonDocument::Compact));
  file.commit();
}
