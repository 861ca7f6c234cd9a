#include "engine/gameliststore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>

#include "common/constants.h"
#include "common/datetimetext.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "engine/archiverecord.h"
#include "engine/gamelistmerge.h"
#include "platform/filelock.h"

namespace {
const QString SectionMain = QStringLiteral("Main");
const QString KeyGameCount = QStringLiteral("GameCount");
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

TGameList ReadGames(const QString& path) {
  TGameList games;
  if (path.isEmpty()) return games;
  const TIniFile ini(path);
  // A real file has a section for every entry besides "Main"; a larger count is damage and must
  // not decide how much we allocate.
  const QStringList sections = ini.ReadSections();
  const qint64 entrySections = std::count_if(sections.cbegin(), sections.cend(), [](const QString& s) {
    return s.compare(SectionMain, Qt::CaseInsensitive) != 0;
  });
  const qint64 count = std::clamp<qint64>(ini.ReadInteger(SectionMain, KeyGameCount, 0), 0, entrySections);
  games.reserve(count);
  const QLocale written = WrittenIn(ini);
  for (qint64 f = 0; f < count; ++f) {
    const QString section = EntrySection(f);
    RGameList game;
    game.Name = ini.ReadString(section, KeyName, QString());
    game.Process = ini.ReadString(section, KeyProcess, QString());
    game.SaveFolder = ini.ReadString(section, KeySaveFolder, QString());
    game.LastSave = ReadDateTime(ini, section, written);
    game.Enabled = ini.ReadBool(section, KeyEnabled, true);
    game.Running = false;
    ReadLastMatch(ini, section, game);
    games.append(game);
  }
  return games;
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
  State.GameList = ReadGames(GameListFilePath(State.Config));
  State.StoredMembers = GameListMembers(State.GameList);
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
  // A list gone from the folder removed no game: it is written again whole.
  const std::optional<QStringList> base = QFile::exists(path) ? State.StoredMembers : std::nullopt;
  TGameList mine = State.GameList;
  const TGameList games = MergeGameLists(mine, ReadGames(path), base);
  TIniFile ini(path);
  ini.WriteInteger(SectionMain, KeyGameCount, qint32(games.size()));
  ini.WriteString(SectionMain, KeyRegional, RegionalSettings().name());
  for (qsizetype f = 0; f < games.size(); ++f) {
    const RGameList& game = games[f];
    const QString section = EntrySection(f);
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
  ini.UpdateFile();
  // Same games as before, so positions held by callers stay right.
  State.GameList = mine;
  State.StoredMembers = GameListMembers(State.GameList);
  return true;
}
