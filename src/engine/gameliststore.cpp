#include "engine/gameliststore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <optional>

#include "common/constants.h"
#include "common/datetimetext.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "engine/archiverecord.h"
#include "engine/gamelistmerge.h"
#include "engine/processowners.h"
#include "engine/savefolderrules.h"
#include "platform/filelock.h"
#include "platform/rawfiles.h"

namespace {
const QString SectionMain = QStringLiteral("Main");
const QString KeyGameCount = QStringLiteral("GameCount");
const QString KeyId = QStringLiteral("Id");
const QString KeyName = QStringLiteral("Name");
const QString KeyProcess = QStringLiteral("Process");
const QString KeySaveFolder = QStringLiteral("SaveFolder");
const QString KeyLastSave = QStringLiteral("LastSave");
const QString KeyEnabled = QStringLiteral("Enabled");
const QString KeyLastArchive = QStringLiteral("LastArchive");
const QString KeyLastDigest = QStringLiteral("LastDigest");
const QString KeyLastLineage = QStringLiteral("LastLineage");
// The regional settings the file's times are written in: the tray program and the command line
// may run under different ones (a desktop session and a cron job), and each must read the other's.
const QString KeyRegional = QStringLiteral("Regional");

QString EntrySection(qsizetype index) { return QStringLiteral("g") + QString::number(index); }

// One section's keys as read at once; the first line of a key counts, as for TIniFile::ReadString.
class SectionValues {
 public:
  SectionValues(const TIniFile& ini, const QString& section) : values(ini.ReadSectionValues(section)) {}
  QString String(const QString& key) const {
    for (const auto& [name, value] : values)
      if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
    return QString();
  }
  bool Bool(const QString& key, bool byDefault) const {
    const QString text = String(key);
    return text.isEmpty() ? byDefault : text.at(0) == u'1';
  }

 private:
  QList<QPair<QString, QString>> values;
};

TDateTime ReadDateTime(const SectionValues& section, const QLocale& written) {
  const QString text = section.String(KeyLastSave);
  if (text.isEmpty()) return 0.0;
  // Reading a regional date-time is the dearest part of a reading, and between two readings
  // nearly every game's time is the one it had.
  thread_local QHash<QString, TDateTime> known;
  const QString key = written.name() + u'|' + RegionalSettings().name() + u'|' + text;
  if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
  if (known.size() > 400000) known.clear();
  for (const QLocale& locale : {written, RegionalSettings()}) {
    try {
      return known[key] = StrToDateTime(text, locale);
    } catch (const EConvertError&) {
    }
  }
  return known[key] = 0.0;  // damaged, or from an older version under other regional settings
}

QLocale WrittenIn(const TIniFile& ini) {
  const QString name = ini.ReadString(SectionMain, KeyRegional, QString());
  if (name.isEmpty()) return RegionalSettings();  // older versions did not say
  return name == u"C" ? QLocale::c() : QLocale(name);
}
// A damaged or hand-edited match is no match: the sweep then asks rather than guesses.
void ReadLastMatch(const SectionValues& section, RGameList& game) {
  const QString id = section.String(KeyLastArchive);
  const QString digest = section.String(KeyLastDigest);
  const QString lineageText = section.String(KeyLastLineage);
  const QStringList lineage = lineageText.split(u' ', Qt::SkipEmptyParts);
  if (!IsArchiveId(id) || digest.size() != 64 || lineage.size() > kMaxLineage) return;
  for (const QString& ancestor : lineage)
    if (!IsArchiveId(ancestor)) return;
  game.LastArchiveId = id;
  game.LastDigest = digest;
  game.LastLineage = lineage;
}

// An older version's game: an Id every reader of the same file makes alike.
QString LegacyId(const RGameList& Game, qint64 Place) {
  const QByteArray key =
      (Game.Process.toCaseFolded() + u'\n' + Game.SaveFolder + u'\n' + QString::number(Place)).toUtf8();
  return QStringLiteral("L") +
         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(31));
}

QString NewId() { return QUuid::createUuid().toString(QUuid::Id128); }

// Derived: set when some game had no Id of its own in the file.
TGameList ReadGames(const TIniFile& ini, bool* Derived = nullptr) {
  TGameList games;
  // A real file has a section for every entry besides "Main"; a larger count is damage and must
  // not decide how much we allocate.
  const qint64 entrySections = ini.SectionHeaders() - (ini.SectionExists(SectionMain) ? 1 : 0);
  const qint64 count = std::clamp<qint64>(ini.ReadInteger(SectionMain, KeyGameCount, 0), 0, entrySections);
  games.reserve(count);
  const QLocale written = WrittenIn(ini);
  QSet<QString> ids;
  ids.reserve(count);
  for (qint64 f = 0; f < count; ++f) {
    const SectionValues section(ini, EntrySection(f));
    RGameList game;
    game.Id = section.String(KeyId).trimmed();
    game.Name = section.String(KeyName);
    game.Process = section.String(KeyProcess);
    game.SaveFolder = section.String(KeySaveFolder);
    game.LastSave = ReadDateTime(section, written);
    game.Enabled = section.Bool(KeyEnabled, true);
    game.Running = false;
    ReadLastMatch(section, game);
    // A copied section would make two games one.
    if (game.Id.isEmpty() || ids.contains(game.Id)) {
      game.Id = LegacyId(game, f);
      if (Derived) *Derived = true;
    }
    ids.insert(game.Id);
    games.append(game);
  }
  return games;
}

TGameList ReadGames(const QString& path, bool* Derived = nullptr) {
  if (path.isEmpty()) return {};
  return ReadGames(TIniFile(path), Derived);
}

bool SameStored(const RGameList& a, const RGameList& b) {
  return a.Id == b.Id && a.Name == b.Name && a.Process == b.Process && a.SaveFolder == b.SaveFolder &&
         a.LastSave == b.LastSave && a.Enabled == b.Enabled && a.LastArchiveId == b.LastArchiveId &&
         a.LastDigest == b.LastDigest && a.LastLineage == b.LastLineage;
}

// What tells one version of the file from another: every write renames a new file into place.
QString FileStamp(const QString& path) {
  platform::NodeInfo info;
  std::string error;
  if (path.isEmpty() || !platform::Inspect(QFile::encodeName(path).toStdString(), true, info, error) ||
      info.type == platform::NodeType::Missing)
    return QString();
  return QStringLiteral("%1:%2:%3:%4.%5")
      .arg(info.device)
      .arg(info.inode)
      .arg(info.size)
      .arg(info.modifiedSeconds)
      .arg(info.modifiedNanoseconds);
}

void GiveIds(TGameList& Games) {
  for (RGameList& game : Games)
    if (game.Id.isEmpty()) game.Id = NewId();
}

// Checks again what this program's side changed, against the merged list; a refused change is
// undone in Merged (Theirs: the file's games). Returns the refusals' texts. One pass over the list
// for the processes and one folder judge, whatever the number of changes; nothing to check against
// when the file held no games.
QStringList RefuseBrokenRules(const AppState& State, RMergedGameList& Merged, const TGameList& Theirs) {
  QStringList texts;
  if (Merged.MineChanges.isEmpty() || Theirs.isEmpty()) return texts;
  QHash<QString, QList<qsizetype>> byProcess;
  for (qsizetype i = 0; i < Merged.Games.size(); ++i)
    byProcess[Merged.Games[i].Process.toCaseFolded()].append(i);
  std::optional<SaveFolderJudge> judge;
  QHash<QString, qsizetype> theirs;
  for (qsizetype i = 0; i < Theirs.size(); ++i) theirs.insert(Theirs[i].Id, i);
  QSet<qsizetype> dropped;
  for (const RMineChange& change : std::as_const(Merged.MineChanges)) {
    RGameList& game = Merged.Games[change.Position];
    QString refusal;
    if (change.Process) {
      for (const qsizetype other : byProcess.value(game.Process.toCaseFolded()))
        if (other != change.Position && !dropped.contains(other)) {
          refusal = rsProcessAlreadyUsed().arg(game.Process, Merged.Games[other].Name);
          break;
        }
    }
    if (refusal.isEmpty() && change.SaveFolder) {
      if (!judge) judge.emplace(State.Config.CloudFolder, Merged.Games);
      refusal = judge->RefusalOfGame(change.Position);
    }
    if (refusal.isEmpty()) continue;
    texts << refusal;
    if (change.Added) {
      dropped.insert(change.Position);
      continue;
    }
    const RGameList& file = Theirs[theirs.value(game.Id)];
    if (change.Process) game.Process = file.Process;
    if (change.SaveFolder) game.SaveFolder = file.SaveFolder;
  }
  if (!dropped.isEmpty()) {
    TGameList kept;
    kept.reserve(Merged.Games.size() - dropped.size());
    for (qsizetype i = 0; i < Merged.Games.size(); ++i)
      if (!dropped.contains(i)) kept.append(Merged.Games[i]);
    Merged.Games = kept;
  }
  return texts;
}

std::function<void()>& SaveHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void SetGameListSaveHookForTesting(std::function<void()> hook) { SaveHook() = std::move(hook); }

QString GameListFilePath(const RConfig& Config) {
  if (Config.DataFolder.isEmpty()) return QString();
  return Config.DataFolder + QLatin1Char('/') + GameListFileName;
}

bool LoadGameList(AppState& State) {
  const QString path = GameListFilePath(State.Config);
  const QString stamp = FileStamp(path);
  bool derived = false;
  State.GameList = ReadGames(path, &derived);
  State.StoredList = State.GameList;
  // Ids made up for an older list are not in the file yet: the next save reads it and writes them.
  State.StoredStamp = derived ? QString() : stamp;
  return true;
}

qint32 GameIndexById(const TGameList& Games, const QString& Id) {
  if (Id.isEmpty()) return -1;
  for (qint32 i = 0; i < Games.size(); ++i)
    if (Games[i].Id == Id) return i;
  return -1;
}

bool RefreshGameList(AppState& State) {
  const QString path = GameListFilePath(State.Config);
  const QString stamp = FileStamp(path);
  if (stamp.isEmpty() || stamp == State.StoredStamp) return false;
  const TGameList file = ReadGames(path);
  GiveIds(State.GameList);
  // Read before the stamp is kept: a write in between is seen at the next look.
  State.GameList = MergeGameLists(State.StoredList.value_or(file), State.GameList, file).Games;
  State.StoredList = file;
  State.StoredStamp = stamp;
  return true;
}

bool SaveGameList(AppState& State) {
  const QString path = GameListFilePath(State.Config);
  if (path.isEmpty())
    throw EFileError(QCoreApplication::translate(
        "unitmain", "No se conoce la carpeta de datos; la lista de juegos no se guardó."));
  // The lock file needs its folder; a folder that cannot be made fails at the write below.
  QDir().mkpath(State.Config.DataFolder);
  // Without a lock file (someone else's, a link) the save goes on unguarded, as before locks.
  const platform::FileLock lock(
      QFile::encodeName(State.Config.DataFolder + QLatin1Char('/') + GameListLockName).toStdString(), true);
  if (SaveHook()) SaveHook()();
  const QString stamp = FileStamp(path);
  // Nothing else wrote since this program did: the file holds what it wrote.
  const bool unchanged = !stamp.isEmpty() && stamp == State.StoredStamp && State.StoredList;
  TIniFile ini(path);
  bool derived = false;
  const TGameList file = stamp.isEmpty() ? TGameList()
                         : unchanged     ? *State.StoredList
                                         : ReadGames(ini, &derived);
  // A section that already holds its game as this save would write it is left as it is: a
  // backup's save changes one game of a list that may hold thousands.
  const bool keepSame = !derived && WrittenIn(ini).name() == RegionalSettings().name();
  // A list gone from the folder removed no game: this program's is written again whole.
  const TGameList& base = stamp.isEmpty() ? file : State.StoredList ? *State.StoredList : file;
  TGameList mine = State.GameList;
  GiveIds(mine);
  RMergedGameList merged = MergeGameLists(base, mine, file);
  const QStringList refused = RefuseBrokenRules(State, merged, file);
  const TGameList& games = merged.Games;
  ini.WriteInteger(SectionMain, KeyGameCount, qint32(games.size()));
  ini.WriteString(SectionMain, KeyRegional, RegionalSettings().name());
  for (qsizetype f = 0; f < games.size(); ++f) {
    const RGameList& game = games[f];
    if (keepSame && f < file.size() && SameStored(game, file[f])) continue;
    const QString section = EntrySection(f);
    ini.WriteString(section, KeyId, game.Id);
    ini.WriteString(section, KeyName, game.Name);
    ini.WriteString(section, KeyProcess, game.Process);
    ini.WriteString(section, KeySaveFolder, game.SaveFolder);
    ini.WriteString(section, KeyLastSave, DateTimeToStr(game.LastSave));
    ini.WriteBool(section, KeyEnabled, game.Enabled);
    // Written also empty where the section held one: a game that moved up into another game's
    // section must not take over that game's match.
    if (!game.LastArchiveId.isEmpty() || !ini.ReadString(section, KeyLastArchive, QString()).isEmpty()) {
      ini.WriteString(section, KeyLastArchive, game.LastArchiveId);
      ini.WriteString(section, KeyLastDigest, game.LastDigest);
      ini.WriteString(section, KeyLastLineage, game.LastLineage.join(u' '));
    }
  }
  // The sections of games no longer in the list.
  for (qsizetype f = games.size(); ini.SectionExists(EntrySection(f)); ++f) ini.EraseSection(EntrySection(f));
  ini.UpdateFile();
  State.StoredStamp = FileStamp(path);
  State.GameList = games;
  State.StoredList = games;
  if (!refused.isEmpty()) throw EGameListRefused(refused.join(u'\n'));
  return true;
}
