/*
 * Keeps judged cloud states in a text file, keyed by a hash of what each answer depends on. The
 * constructor loads the old answers into kept, Judge copies those it reuses or makes into used,
 * and Save writes used alone, so it belongs after the last Judge.
 */
#include "engine/cloudstatememo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include "engine/lineagesweep.h"

namespace {
constexpr char kHeader[] = "Sorvane cloud states 1";

// Empty where no answer may be kept: without a folder stamp, or without a match the answer could
// depend on the save folder's own files, which the stamp does not cover.
QString Signature(const AppState& State, const RGameList& Game, const QString& FolderStamp) {
  if (FolderStamp.isEmpty() || Game.LastArchiveId.isEmpty()) return QString();
  // Seventeen significant digits keep LastSave exact, so even a tiny change of it gives another
  // key.
  const QString all = QStringList{FolderStamp,
                     State.Config.CloudFolder,
                     Game.Process,
                     Game.SaveFolder,
                     Game.LastArchiveId,
                     Game.LastDigest,
                     QString::number(Game.LastSave, 'g', 17),
                     Game.LastLineage.join(u' '),
                     QString::number(Game.Backups.size())}
      .join(u'\x1f');
  // Fixed length and no separators of the file, whatever the names and folders hold.
  return QString::fromLatin1(QCryptographicHash::hash(all.toUtf8(), QCryptographicHash::Sha256).toHex());
}
}  // namespace

QString CloudStateMemoPath(const RConfig& Config) {
  return Config.DataFolder.isEmpty() ? QString() : Config.DataFolder + QStringLiteral("/SorvaneCloudStates.cache");
}

TCloudStateMemo::TCloudStateMemo(QString Path) : path(std::move(Path)) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.readLine().trimmed() != kHeader) return;
  while (!file.atEnd()) {
    // A line is key, state number and time, split by tabs, with its newline cut off first. Missing
    // fields read as empty text, fail the number conversion and so count as damage.
    const QStringList fields = QString::fromUtf8(file.readLine()).chopped(1).split(u'\t');
    bool stateOk = false, timeOk = false;
    const int state = fields.value(1).toInt(&stateOk);
    const double archive = fields.value(2).toDouble(&timeOk);
    if (fields.size() != 3 || !stateOk || !timeOk || state < int(TCloudState::UpToDate) ||
        state > int(TCloudState::NeverBackedUp)) {
      kept.clear();  // damaged: judged anew
      return;
    }
    kept.insert(fields[0], {TCloudState(state), archive});
  }
}

RCloudState TCloudStateMemo::Judge(AppState& State, qint32 GameIndex, const QString& FolderStamp) {
  const QString signature = Signature(State, State.GameList[GameIndex], FolderStamp);
  // An answer without a key enters neither used nor changed, so it is judged again in each run.
  if (signature.isEmpty()) return JudgeCloudState(State, GameIndex);
  if (const auto k = kept.constFind(signature); k != kept.constEnd()) {
    used.insert(signature, *k);
    return *k;
  }
  const RCloudState judged = JudgeCloudState(State, GameIndex);
  used.insert(signature, judged);
  changed = true;
  return judged;
}

void TCloudStateMemo::Save() const {
  // With nothing newly judged, used holds only keys from kept, so equal sizes mean equal contents.
  // If 5 were kept and 4 used, the file is rewritten to drop the fifth.
  if (path.isEmpty() || (!changed && used.size() == kept.size())) return;
  QByteArray text = QByteArray(kHeader) + '\n';
  for (auto u = used.cbegin(); u != used.cend(); ++u)
    text += u.key().toUtf8() + '\t' + QByteArray::number(int(u->State)) + '\t' +
            QByteArray::number(u->Archive, 'g', 17) + '\n';
  // QSaveFile replaces the old file only at commit, so a write that breaks off leaves the earlier
  // answers in place.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(text);
    file.commit();
  }
}
