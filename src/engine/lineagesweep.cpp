#include "engine/lineagesweep.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

#include "common/datetimetext.h"
#include "engine/backup.h"
#include "engine/cloudarchive.h"
#include "engine/cloudsweep.h"
#include "engine/damagedarchives.h"
#include "engine/gameliststore.h"
#include "engine/lineage.h"
#include "engine/processmonitor.h"
#include "engine/recordtimes.h"
#include "engine/restore.h"
#include "engine/unsyncedchanges.h"
#include "platform/rawfiles.h"

QString rsDivergenceCaption() { return QCoreApplication::translate("unitmain", "Partidas separadas"); }

QString rsDivergence() {
  return QCoreApplication::translate(
      "unitmain",
      "Las partidas guardadas de \"%1\" se han separado: este ordenador (%2) tiene la suya del %3, y el "
      "ordenador %4 guardó el %5 otra que no parte de ella.\nElige con cuál quieres seguir. La otra no se "
      "pierde: queda como copia de seguridad en la carpeta de la nube.");
}
QString rsKeepThisSave() {
  return QCoreApplication::translate("unitmain", "Conservar la partida de este ordenador");
}
QString rsTakeOtherSave() { return QCoreApplication::translate("unitmain", "Tomar la partida del otro ordenador"); }
QString rsDecideLater() { return QCoreApplication::translate("unitmain", "Decidir más tarde"); }

namespace {
struct Found {
  TDateTime time;
  QString name;
  RArchiveRecord record;
};

QList<Found> RecordsOf(AppState& State, const RGameList& Game) {
  QList<Found> found;
  if (State.Config.CloudFolder.isEmpty()) return found;
  for (const TDateTime time : Game.Backups) {
    const QString name = GameArchiveName(Game, time);
    if (State.DamagedArchives.contains(name)) continue;  // its record speaks for nothing it could give
    bool damaged = false;
    if (const RArchiveRecord* r = State.Records.Record(State.Config.CloudFolder, name, &damaged))
      found.append({time, name, *r});
    else if (damaged)
      State.DamagedArchives.insert(name);
  }
  return found;
}

// Archives no other archive of the list descends from.
QList<Found> Tips(const QList<Found>& Found_) {
  QSet<QString> ancestors;
  for (const Found& f : Found_)
    for (const QString& id : f.record.Lineage) ancestors.insert(id);
  QList<Found> tips;
  for (const Found& f : Found_)
    if (!ancestors.contains(f.record.Id)) tips.append(f);
  return tips;
}

QString LocalTime(const QDateTime& Utc) { return DateTimeText(FromQDateTime(Utc.toLocalTime())); }

// The entry of the game the question was about, if it is still the same game with the same match.
qint32 SameGame(const AppState& State, qint32 Index, const RGameList& Asked) {
  if (!Asked.Id.isEmpty()) Index = GameIndexById(State.GameList, Asked.Id);
  if (Index < 0 || Index >= State.GameList.size()) return -1;
  const RGameList& now = State.GameList[Index];
  if (now.Process != Asked.Process || now.SaveFolder != Asked.SaveFolder ||
      now.LastArchiveId != Asked.LastArchiveId)
    return -1;
  return Index;
}

// The game's place after a backup or a restore (which take in the other program's changes), -1
// when it is gone or another game now.
qint32 SameGameAfterBackup(const AppState& State, qint32 Index, const RGameList& Asked) {
  if (!Asked.Id.isEmpty()) Index = GameIndexById(State.GameList, Asked.Id);
  return Index >= 0 && Index < State.GameList.size() && State.GameList[Index].Process == Asked.Process &&
                 State.GameList[Index].SaveFolder == Asked.SaveFolder
             ? Index
             : -1;
}

void AskDivergence(AppState& State, UserPrompts& Prompts, qint32 Index, const Found& Other) {
  const RGameList game = State.GameList[Index];
  const QString key = game.Process + u'|' + game.LastArchiveId + u'|' + Other.record.Id;
  if (State.AskedDivergences.contains(key)) return;
  State.AskedDivergences.insert(key);

  // This computer's save: its newest change when it changed since the last backup, else the time
  // of the archive it last matched.
  QString thisTime = DateTimeTextNever(ShownSaveTime(State, game));
  const LinkRules links(State.Config.CloudFolder, State.GameList, Index);
  if (const auto changed = NewestUnsyncedChange(game, links)) thisTime = DateTimeText(*changed);
  const QString text = rsDivergence().arg(game.Name, ComputerTag(State), thisTime, Other.record.Computer,
                                          LocalTime(Other.record.Time));
  const int choice = Prompts.AskChoice(rsDivergenceCaption(), text, {rsKeepThisSave(), rsTakeOtherSave(), rsDecideLater()},
                                       2, 0);
  // Timers went on while the question waited, and the other program may have written the list.
  RefreshGameList(State);
  qint32 i = SameGame(State, Index, game);
  // Left for later (or closed): asked again at the next start, not at every sweep.
  if (choice < 0 || choice > 1) return;
  if (i < 0) {
    State.AskedDivergences.remove(key);  // the game changed meanwhile: the answer no longer fits
    return;
  }
  if (choice == 0) {
    MergeIntoLineage(State.GameList[i], Other.record);
    SaveGameList(State);
    return;
  }
  if (IsProcessRunning(RunningProcessSet(), game.Process)) {
    State.AskedDivergences.remove(key);  // asked again once the game has ended
    return;
  }
  // This computer's save goes to the cloud folder first, as an archive of its own, so that both
  // stay; when it is still the archive it last matched, that archive already holds it.
  RArchiveRecord setAside;
  if (QFileInfo(game.SaveFolder).isDir()) {
    const std::optional<QString> digest = SaveFolderDigest(game.SaveFolder, links);
    if (game.LastDigest.isEmpty() || !digest || *digest != game.LastDigest) {
      BackupGame(State, i, Other.record.Id);
      i = SameGameAfterBackup(State, i, game);
      if (i >= 0) setAside.Id = State.GameList[i].LastArchiveId;
    }
  }
  if ((i = SameGameAfterBackup(State, i, game)) < 0) return;
  const qint32 backup = qint32(State.GameList[i].Backups.indexOf(Other.time));
  if (backup < 0) return;
  DoRestoreGame(State, i, backup);
  // The saves set aside here become ancestors of this folder's next backup, so that other
  // computers see them settled rather than as a branch of their own.
  if ((i = SameGameAfterBackup(State, i, game)) < 0 || State.GameList[i].LastArchiveId != Other.record.Id) return;
  RArchiveRecord left;
  left.Id = game.LastArchiveId;
  left.Lineage = game.LastLineage;
  if (!left.Id.isEmpty()) MergeIntoLineage(State.GameList[i], left);
  if (!setAside.Id.isEmpty()) MergeIntoLineage(State.GameList[i], setAside);
  SaveGameList(State);
}

// The sweep's judgement of the archives in All against what Game's folder last matched; PassOver
// names archives to look past (declined in this run); Links, where the links in its folder may lead.
RLineageJudgement Judge(const RGameList& Game, const QList<Found>& All, const QSet<QString>& PassOver,
                        const LinkRules& Links) {
  if (All.isEmpty()) return {};
  QSet<QString> known(Game.LastLineage.cbegin(), Game.LastLineage.cend());
  if (!Game.LastArchiveId.isEmpty()) known.insert(Game.LastArchiveId);
  QSet<QString> present;
  for (const Found& f : All) {
    present.insert(f.record.Id);
    for (const QString& id : f.record.Lineage) present.insert(id);
  }
  QList<Found> open;
  for (const Found& f : Tips(All)) {
    if (known.contains(f.record.Id)) continue;  // this folder holds it or came from it
    // Set aside by a computer that took another archive in its place, which is here or held.
    if (!f.record.YieldedTo.isEmpty() && (known.contains(f.record.YieldedTo) || present.contains(f.record.YieldedTo)))
      continue;
    open.append(f);
  }
  std::sort(open.begin(), open.end(), [](const Found& a, const Found& b) { return a.record.Time > b.record.Time; });

  const auto verdict = [](TLineageVerdict v, const Found& f) { return RLineageJudgement{v, f.time, f.name, f.record}; };
  std::optional<QString> folderDigest;  // read only when needed: it reads every save file
  bool digestRead = false;
  std::optional<std::optional<TDateTime>> unsynced;  // likewise: it reads every file's time
  for (const Found& f : open) {
    bool same = !Game.LastDigest.isEmpty() && f.record.Digest == Game.LastDigest;
    if (!same && Game.LastArchiveId.isEmpty()) {
      if (!digestRead) folderDigest = SaveFolderDigest(Game.SaveFolder, Links), digestRead = true;
      same = folderDigest && *folderDigest == f.record.Digest;
    }
    if (same) return verdict(TLineageVerdict::SameContent, f);
    if (PassOver.contains(f.name)) continue;
    if (!Game.LastArchiveId.isEmpty())
      return verdict(f.record.DescendsFrom(Game.LastArchiveId) ? TLineageVerdict::Newer : TLineageVerdict::Diverged, f);
    // No known match: an unchanged folder takes an archive stamped after its last save as newer.
    if (!unsynced) unsynced = NewestUnsyncedChange(Game, Links);
    if (!*unsynced && f.time <= Game.LastSave) continue;
    return verdict(*unsynced ? TLineageVerdict::Diverged : TLineageVerdict::Newer, f);
  }
  RLineageJudgement settled;
  settled.Verdict = TLineageVerdict::Settled;
  return settled;
}

// Of the game's archives without a record (an older version's, or made by hand), the newest whole
// one stamped after both the game's LastSave and the newest recorded archive, and not too far
// ahead to be believed; those in PassOver are looked past. The recorded archives tell when the
// saves they hold were made: by their records, or by their stamps where those are later (a
// minute taken because the one before was).
std::optional<Found> NewestUnrecorded(AppState& State, const RGameList& Game, const QList<Found>& Recorded,
                                      const QSet<QString>& PassOver) {
  TDateTime after = Game.LastSave;
  QSet<TDateTime> recorded;
  for (const Found& f : Recorded) {
    recorded.insert(f.time);
    after = std::max({after, f.time, FromQDateTime(f.record.Time.toLocalTime())});
  }
  const TDateTime limit = Now() + MaxArchiveAhead;
  QList<TDateTime> times;
  for (const TDateTime time : Game.Backups)
    if (time > after && time <= limit && !recorded.contains(time)) times.append(time);
  std::sort(times.begin(), times.end(), std::greater<>());
  for (const TDateTime time : std::as_const(times)) {
    const QString name = GameArchiveName(Game, time);
    if (PassOver.contains(name) || State.Records.Record(State.Config.CloudFolder, name) ||
        IsDamagedArchive(State, name))
      continue;
    return Found{time, name, {}};
  }
  return std::nullopt;
}

// Judge, but an archive it would act on that turns out damaged is left out and the rest judged
// again: its record would otherwise hide the whole archives it descends from. All loses it too.
// When the records leave nothing to offer, an archive without a record stamped after all of them
// is newer, as it would be in a folder without records.
RLineageJudgement JudgeWhole(AppState& State, const RGameList& Game, QList<Found>& All, const QSet<QString>& PassOver,
                             const LinkRules& Links) {
  for (;;) {
    const RLineageJudgement judged = Judge(Game, All, PassOver, Links);
    if (judged.Verdict == TLineageVerdict::Settled || judged.Verdict == TLineageVerdict::SameContent) {
      if (const std::optional<Found> f = NewestUnrecorded(State, Game, All, PassOver))
        return {TLineageVerdict::Newer, f->time, f->name, {}};
      return judged;
    }
    if ((judged.Verdict != TLineageVerdict::Newer && judged.Verdict != TLineageVerdict::Diverged) ||
        !IsDamagedArchive(State, judged.Name))
      return judged;
    All = RecordsOf(State, Game);
  }
}
}  // namespace

QString CloudFolderStamp(const QString& CloudFolder) {
  if (CloudFolder.isEmpty()) return QString();
  platform::NodeInfo info;
  std::string error;
  if (!platform::Inspect(QFile::encodeName(CloudFolder).toStdString(), true, info, error) ||
      info.type != platform::NodeType::Folder)
    return QString();
  return QString::number(info.modifiedSeconds) + u'.' + QString::number(info.modifiedNanoseconds);
}

bool SweepGameByLineage(AppState& State, UserPrompts& Prompts, qint32 GameIndex, const QString& FolderStamp) {
  const RGameList game = State.GameList[GameIndex];
  const QString signature =
      FolderStamp.isEmpty() ? QString()
                            : QStringList{FolderStamp, State.Config.CloudFolder, game.SaveFolder, game.LastArchiveId,
                                          QString::number(game.LastLineage.size()), QString::number(game.Backups.size())}
                                  .join(u'|');
  if (!signature.isEmpty()) {
    const auto settled = State.SettledGames.constFind(game.Process);
    if (settled != State.SettledGames.constEnd() && settled->first == signature) return settled->second;
  }
  // Remembered only when nothing was asked or left for later in this sweep.
  bool asked = false;
  const auto remember = qScopeGuard([&] {
    if (!signature.isEmpty() && !asked) State.SettledGames.insert(game.Process, {signature, true});
  });
  QList<Found> all = RecordsOf(State, game);
  if (all.isEmpty()) {
    // Judged by stamps, which the sweep does itself each time.
    if (!signature.isEmpty()) State.SettledGames.insert(game.Process, {signature, false});
    asked = true;
    return false;
  }

  const RLineageJudgement judged =
      JudgeWhole(State, game, all, State.DeclinedArchives, LinkRules(State.Config.CloudFolder, State.GameList, GameIndex));
  switch (judged.Verdict) {
    case TLineageVerdict::NoRecords:
    case TLineageVerdict::Settled:
      return true;
    case TLineageVerdict::SameContent:
      // The same saves: nothing to ask; the next backup here descends from both.
      if (SameGame(State, GameIndex, game) < 0) return true;
      MergeIntoLineage(State.GameList[GameIndex], judged.Record);
      SaveGameList(State);
      return true;
    case TLineageVerdict::Newer:
    case TLineageVerdict::Diverged:
      break;
  }
  asked = true;
  // Swapping the folder under a running game would lose what it writes next.
  if (IsProcessRunning(RunningProcessSet(), game.Process)) return true;
  if (judged.Verdict == TLineageVerdict::Newer)
    RestoreGame(State, Prompts, GameIndex, qint32(game.Backups.indexOf(judged.Time)));
  else
    AskDivergence(State, Prompts, GameIndex, {judged.Time, judged.Name, judged.Record});
  return true;
}

RLineageJudgement JudgeGameByLineage(AppState& State, const RGameList& Game, const QSet<QString>& PassOver) {
  // The game's own place in the list, so that links into its own folder stay allowed.
  qsizetype self = -1;
  for (qsizetype i = 0; i < State.GameList.size() && self < 0; ++i)
    if (State.GameList[i].Process == Game.Process && State.GameList[i].SaveFolder == Game.SaveFolder) self = i;
  QList<Found> all = RecordsOf(State, Game);
  return JudgeWhole(State, Game, all, PassOver, LinkRules(State.Config.CloudFolder, State.GameList, self));
}

QSet<QString> SetAsideArchives(AppState& State, const QStringList& Names) {
  QList<Found> found;
  if (!State.Config.CloudFolder.isEmpty())
    for (const QString& name : Names)
      if (const RArchiveRecord* r = State.Records.Record(State.Config.CloudFolder, name))
        found.append({0.0, name, *r});
  QSet<QString> ancestors, parents;
  QHash<QString, int> digests;
  for (const Found& f : std::as_const(found)) {
    ancestors.unite(QSet<QString>(f.record.Lineage.cbegin(), f.record.Lineage.cend()));
    if (!f.record.Lineage.isEmpty()) parents.insert(f.record.Lineage.first());
    ++digests[f.record.Digest];
  }
  // Merged into a lineage without being carried on: a save that a choice kept apart, or one
  // that another computer's choice passed over. Another archive with the same content holds it
  // already (a join of two identical saves).
  QSet<QString> names;
  for (const Found& f : std::as_const(found))
    if (ancestors.contains(f.record.Id) && !parents.contains(f.record.Id) &&
        digests.value(f.record.Digest) == 1)
      names.insert(f.name);
  return names;
}

QSet<QString> BranchTips(AppState& State, const QStringList& Names) {
  QList<Found> found;
  if (!State.Config.CloudFolder.isEmpty())
    for (const QString& name : Names)
      if (const RArchiveRecord* r = State.Records.Record(State.Config.CloudFolder, name)) found.append({0.0, name, *r});
  QSet<QString> names;
  for (const Found& f : Tips(found)) names.insert(f.name);
  return names;
}
