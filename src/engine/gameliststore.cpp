#include "engine/gameliststore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>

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

TDateTime ReadDateTime(const TIniFile& ini, const QString& section, const QLocale& written) {
  const QString text = ini.ReadString(section, KeyLastSave, QString());
  if (text.isEmpty()) return 0.0;
  for (const QLocale& locale : {written, RegionalSettings()}) {
    try {
      return StrToDateTime(text, locale);
    } catch (const EConvertError&) {
    }
  }
  return 0.0;  // damaged, or from an older version under other regional settings
}

QLocale WrittenIn(const TIniFile& ini) {
  const QString name = ini.ReadString(SectionMain, KeyRegional, QString());
  if (name.isEmpty()) return RegionalSettings();  // older versions did not say
  return name == u"C" ? QLocale::c() : QLocale(name);
}
// A damaged or hand-edited match is no match: the sweep then asks rather than guesses.
void ReadLastMatch(const TIniFile& ini, const QString& section, RGameList& game) {
  const QString id = ini.ReadString(section, KeyLastArchive, QString());
  const QString digest = ini.ReadString(section, KeyLastDigest, QString());
  const QString lineageText = ini.ReadString(section, KeyLastLineage, QString());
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
  const QByteArray key = (Game.Process.toCaseFolded() + u'\n' + Game.SaveFolder + u'\n' + QString::number(Place)).toUtf8();
  return QStringLiteral("L") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(31));
}

QString NewId() { return QUuid::createUuid().toString(QUuid::Id128); }

TGameList ReadGames(const TIniFile& ini) {
  TGameList games;
  // A real file has a section for every entry besides "Main"; a larger count is damage and must
  // not decide how much we allocate.
  const QStringList sections = ini.ReadSections();
  const qint64 entrySections = std::count_if(sections.cbegin(), sections.cend(), [](const QString& s) {
    return s.compare(SectionMain, Qt::CaseInsensitive) != 0;
  });
  const qint64 count = std::clamp<qint64>(ini.ReadInteger(SectionMain, KeyGameCount, 0), 0, entrySections);
  games.reserve(count);
  const QLocale written = WrittenIn(ini);
  QSet<QString> ids;
  ids.reserve(count);
  for (qint64 f = 0; f < count; ++f) {
    const QString section = EntrySection(f);
    RGameList game;
    game.Id = ini.ReadString(section, KeyId, QString()).trimmed();
    game.Name = ini.ReadString(section, KeyName, QString());
    game.Process = ini.ReadString(section, KeyProcess, QString());
    game.SaveFolder = ini.ReadString(section, KeySaveFolder, QString());
    game.LastSave = ReadDateTime(ini, section, written);
    game.Enabled = ini.ReadBool(section, KeyEnabled, true);
    game.Running = false;
    ReadLastMatch(ini, section, game);
    // A copied section would make two games one.
    if (game.Id.isEmpty() || ids.contains(game.Id)) game.Id = LegacyId(game, f);
    ids.insert(game.Id);
    games.append(game);
  }
  return games;
}

TGameList ReadGames(const QString& path) {
  if (path.isEmpty()) return {};
  return ReadGames(TIniFile(path));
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
// undone in Merged (Theirs: the file's games). Returns the refusals' texts.
QStringList RefuseBrokenRules(const AppState& State, RMergedGameList& Merged, const TGameList& Theirs) {
  QStringList texts;
  if (Merged.MineChanges.isEmpty()) return texts;
  QHash<QString, qsizetype> theirs;
  for (qsizetype i = 0; i < Theirs.size(); ++i) theirs.insert(Theirs[i].Id, i);
  QList<qsizetype> dropped;
  for (const RMineChange& change : std::as_const(Merged.MineChanges)) {
    RGameList& game = Merged.Games[change.Position];
    QString refusal;
    if (change.Process) refusal = ProcessTakenText(Merged.Games, game.Process, qint32(change.Position));
    if (refusal.isEmpty() && change.SaveFolder)
      refusal = SaveFolderRefusal(game.SaveFolder, State.Config.CloudFolder, Merged.Games, change.Position);
    if (refusal.isEmpty()) continue;
    texts << refusal;
    if (change.Added) {
      dropped << change.Position;
      game.Process.clear();  // no longer in the way of the changes checked after it
      game.SaveFolder.clear();
      continue;
    }
    const RGameList& file = Theirs[theirs.value(game.Id)];
    game.Process = file.Process;
    game.SaveFolder = file.SaveFolder;
  }
  std::sort(dropped.begin(), dropped.end());
  for (qsizetype k = dropped.size() - 1; k >= 0; --k) Merged.Games.removeAt(dropped[k]);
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
  State.StoredStamp = FileStamp(path);
  State.GameList = ReadGames(path);
  State.StoredList = State.GameList;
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
  const TGameList file = stamp.isEmpty() ? TGameList() : unchanged ? *State.StoredList : ReadGames(ini);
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
  static const QRegularExpression entry(QStringLiteral("^g(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
  for (const QString& section : ini.ReadSections()) {
    const QRegularExpressionMatch m = entry.match(section);
    bool isNumber = false;
    if (m.hasMatch() && m.captured(1).toLongLong(&isNumber) >= games.size() && isNumber) ini.EraseSection(section);
  }
  ini.UpdateFile();
  State.StoredStamp = FileStamp(path);
  State.GameList = games;
  State.StoredList = games;
  if (!refused.isEmpty()) throw EGameListRefused(refused.join(u'\n'));
  return true;
}
