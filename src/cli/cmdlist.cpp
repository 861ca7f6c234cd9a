// sorvane list [--json]: every game and where it stands against the cloud folder.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/exitcodes.h"
#include "cli/listcache.h"
#include "cli/output.h"
#include "cli/session.h"
#include "common/datetimetext.h"
#include "engine/cloudarchive.h"
#include "engine/cloudstate.h"
#include "engine/cloudstatememo.h"
#include "engine/lineagesweep.h"
#include "engine/gamestate.h"
#include "engine/processmonitor.h"

namespace {
QString StateText(TCloudState State) {
  switch (State) {
    case TCloudState::UpToDate:
      return QCoreApplication::translate("cli", "al día");
    case TCloudState::NewerInCloud:
      return QCoreApplication::translate("cli", "hay una partida más reciente en la nube");
    case TCloudState::Diverged:
      return QCoreApplication::translate("cli", "separada de la de otro ordenador");
    case TCloudState::NeverBackedUp:
      return QCoreApplication::translate("cli", "aún sin copia de seguridad");
  }
  return QString();
}

// The names scripts read; documented in sorvane(1).
QString StateKey(TCloudState State) {
  switch (State) {
    case TCloudState::UpToDate:
      return QStringLiteral("up-to-date");
    case TCloudState::NewerInCloud:
      return QStringLiteral("newer-in-cloud");
    case TCloudState::Diverged:
      return QStringLiteral("diverged");
    case TCloudState::NeverBackedUp:
      return QStringLiteral("never-backed-up");
  }
  return QString();
}

// Local wall-clock time without a zone, as the game list keeps it; null for never.
QJsonValue JsonTime(TDateTime Time) {
  if (Time == 0.0) return QJsonValue::Null;
  return ToQDateTime(Time).toString(Qt::ISODate);
}

QJsonValue JsonArchive(const RGameList& Game, TDateTime Time) {
  if (Time == 0.0) return QJsonValue::Null;
  return QJsonObject{{"file", GameArchiveName(Game, Time)}, {"time", JsonTime(Time)}};
}

QString ArchiveText(const RGameList& Game, TDateTime Time) {
  if (Time == 0.0) return QCoreApplication::translate("cli", "ninguno");
  return QStringLiteral("%1 (%2)").arg(GameArchiveName(Game, Time), DateTimeToStr(Time));
}
// The game's archives that a divergence choice set aside, oldest first.
QList<TDateTime> SetAsideTimes(AppState& State, const RGameList& Game) {
  QStringList names;
  for (const TDateTime time : Game.Backups) names << GameArchiveName(Game, time);
  const QSet<QString> setAside = SetAsideArchives(State, names);
  QList<TDateTime> times;
  for (const TDateTime time : Game.Backups)
    if (setAside.contains(GameArchiveName(Game, time))) times << time;
  std::sort(times.begin(), times.end());
  return times;
}

// Each game as list shows it, but for whether it runs: its JSON object, and its lines before and
// after the line that says it is being played.
QJsonArray ListRows(AppState& State) {
  TCloudStateMemo memo(CloudStateMemoPath(State.Config));
  const QString stamp = CloudFolderStamp(State.Config.CloudFolder);
  QJsonArray rows;
  for (qint32 i = 0; i < State.GameList.size(); ++i) {
    const RGameList& game = State.GameList[i];
    const RCloudState judged = memo.Judge(State, i, stamp);
    const TDateTime newest = NewestArchive(game);
    QJsonObject json{{"name", game.Name},
                     {"process", game.Process},
                     {"saveFolder", game.SaveFolder},
                     {"enabled", game.Enabled},
                     {"lastSave", JsonTime(game.LastSave)},
                     {"newestArchive", JsonArchive(game, newest)},
                     {"state", StateKey(judged.State)},
                     {"stateArchive", JsonArchive(game, judged.Archive)}};
    const QJsonArray head{
        QStringLiteral("%1 (%2): %3").arg(game.Name, game.Process, StateText(judged.State)),
        QCoreApplication::translate("cli", "  Carpeta de partidas: %1").arg(game.SaveFolder),
        QCoreApplication::translate("cli", "  Activado: %1")
            .arg(game.Enabled ? QCoreApplication::translate("cli", "sí") : QCoreApplication::translate("cli", "no"))};
    QJsonArray tail{QCoreApplication::translate("cli", "  Última copia o restauración en este ordenador: %1")
                        .arg(DateTimeToStrNever(game.LastSave)),
                    QCoreApplication::translate("cli", "  Archivo más reciente en la nube: %1").arg(ArchiveText(game, newest))};
    if (judged.Archive != 0.0 && judged.Archive != newest)
      tail.append(QCoreApplication::translate("cli", "  Archivo por restaurar: %1").arg(ArchiveText(game, judged.Archive)));
    // Saves a divergence choice set aside: retention keeps them until the player deletes them.
    QJsonArray setAside;
    for (const TDateTime time : SetAsideTimes(State, game)) {
      setAside.append(JsonArchive(game, time));
      tail.append(QCoreApplication::translate("cli", "  Partida apartada (se conserva hasta que la borres): %1")
                      .arg(ArchiveText(game, time)));
    }
    json.insert("setAside", setAside);
    rows.append(QJsonObject{{"process", game.Process}, {"json", json}, {"head", head}, {"tail", tail}});
  }
  memo.Save();
  return rows;
}
}  // namespace

int RunList(const QStringList& Args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QCoreApplication::translate("cli", "Lista los juegos y cómo están respecto a la carpeta de la nube."));
  const QCommandLineOption json(QStringLiteral("json"),
                                QCoreApplication::translate("cli", "Escribe la lista en JSON."));
  parser.addOption(json);
  if (const int code = ParseCommand(parser, QStringLiteral("list"), QStringLiteral("[--json]"), Args); code >= 0)
    return code;
  if (!parser.positionalArguments().isEmpty()) {
    Complain(QCoreApplication::translate("cli", "«list» no admite argumentos."));
    return ExitUsage;
  }
  AppState state;
  LoadSettings(state);
  // Told on stderr, and in the JSON: a restore cut short, finished or undone before the games are judged.
  const QStringList settled = SettleInterrupted(state);
  const QString key = ListCacheKey(state);
  std::optional<QJsonArray> rows = ReadListCache(state, key);
  if (!rows) {
    QString error;
    if (!OpenGames(state, false, error)) {
      Complain(error);
      return ExitFailed;
    }
    rows = ListRows(state);
    // A game matched to no archive is judged by its save folder's files, which no key covers.
    bool keyed = true;
    for (const RGameList& game : state.GameList) keyed = keyed && (game.Backups.isEmpty() || !game.LastArchiveId.isEmpty());
    if (keyed) WriteListCache(state, key, *rows);
  }

  const QSet<QString> running = RunningProcessSet();
  QJsonArray games;
  for (const QJsonValue& value : *rows) {
    const QJsonObject row = value.toObject();
    const bool playing = IsProcessRunning(running, row.value("process").toString());
    if (parser.isSet(json)) {
      QJsonObject game = row.value("json").toObject();
      game.insert("running", playing);
      games.append(game);
      continue;
    }
    for (const QJsonValue& line : row.value("head").toArray()) Say(line.toString());
    if (playing) Say(QCoreApplication::translate("cli", "  Jugando ahora"));
    for (const QJsonValue& line : row.value("tail").toArray()) Say(line.toString());
  }
  if (parser.isSet(json)) {
    const QJsonObject out{{"cloudFolder", state.Config.CloudFolder},
                          {"games", games},
                          {"settled", QJsonArray::fromStringList(settled)}};
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Indented).constData(), stdout);
  } else if (rows->isEmpty()) {
    Say(QCoreApplication::translate("cli", "No hay juegos. Añade uno con «sorvane add»."));
  }
  return ExitDone;
}
