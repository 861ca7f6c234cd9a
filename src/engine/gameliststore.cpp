#include "engine/gameliststore.h"

#include <QCoreApplication>
#include <algorithm>

#include "common/constants.h"
#include "common/datetimetext.h"
#include "common/errors.h"
#include "common/inifile.h"

namespace {
const QString SectionMain = QStringLiteral("Main");
const QString KeyGameCount = QStringLiteral("GameCount");
const QString KeyName = QStringLiteral("Name");
const QString KeyProcess = QStringLiteral("Process");
const QString KeySaveFolder = QStringLiteral("SaveFolder");
const QString KeyLastSave = QStringLiteral("LastSave");
const QString KeyEnabled = QStringLiteral("Enabled");

QString EntrySection(qsizetype index) { return QStringLiteral("g") + QString::number(index); }

TDateTime ReadDateTime(const TIniFile& ini, const QString& section) {
  const QString text = ini.ReadString(section, KeyLastSave, QString());
  if (text.isEmpty()) return 0.0;
  try {
    return StrToDateTime(text);
  } catch (const EConvertError&) {
    return 0.0;  // written under other regional settings, or damaged
  }
}
}  // namespace

QString GameListFilePath(const RConfig& Config) {
  if (Config.DataFolder.isEmpty()) return QString();
  return Config.DataFolder + QLatin1Char('/') + GameListFileName;
}

bool LoadGameList(AppState& State) {
  State.GameList.clear();
  const QString path = GameListFilePath(State.Config);
  if (path.isEmpty()) return true;
  const TIniFile ini(path);
  // A real file has a section for every entry besides "Main"; a larger count is damage and must
  // not decide how much we allocate.
  const QStringList sections = ini.ReadSections();
  const qint64 entrySections = std::count_if(sections.cbegin(), sections.cend(), [](const QString& s) {
    return s.compare(SectionMain, Qt::CaseInsensitive) != 0;
  });
  const qint64 count = std::clamp<qint64>(ini.ReadInteger(SectionMain, KeyGameCount, 0), 0, entrySections);
  State.GameList.reserve(count);
  for (qint64 f = 0; f < count; ++f) {
    const QString section = EntrySection(f);
    RGameList game;
    game.Name = ini.ReadString(section, KeyName, QString());
    game.Process = ini.ReadString(section, KeyProcess, QString());
    game.SaveFolder = ini.ReadString(section, KeySaveFolder, QString());
    game.LastSave = ReadDateTime(ini, section);
    game.Enabled = ini.ReadBool(section, KeyEnabled, true);
    game.Running = false;
    State.GameList.append(game);
  }
  return true;
}

bool SaveGameList(const AppState& State) {
  const QString path = GameListFilePath(State.Config);
  if (path.isEmpty())
    throw EFileError(QCoreApplication::translate(
        "unitmain", "No se conoce la carpeta de datos; la lista de juegos no se guardó."));
  TIniFile ini(path);
  ini.WriteInteger(SectionMain, KeyGameCount, qint32(State.GameList.size()));
  for (qsizetype f = 0; f < State.GameList.size(); ++f) {
    const RGameList& game = State.GameList[f];
    const QString section = EntrySection(f);
    ini.WriteString(section, KeyName, game.Name);
    ini.WriteString(section, KeyProcess, game.Process);
    ini.WriteString(section, KeySaveFolder, game.SaveFolder);
    ini.WriteString(section, KeyLastSave, DateTimeToStr(game.LastSave));
    ini.WriteBool(section, KeyEnabled, game.Enabled);
  }
  ini.UpdateFile();
  return true;
}
