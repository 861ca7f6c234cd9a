// sorvane list [--json]: every game and where it stands against the cloud folder.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/exitcodes.h"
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
  if (!OpenSessionOrComplain(state, false)) return ExitFailed;
  const QSet<QString> running = RunningProcessSet();
  TCloudStateMemo memo(CloudStateMemoPath(state.Config));
  const QString stamp = CloudFolderStamp(state.Config.CloudFolder);
  QJsonArray games;
  for (qint32 i = 0; i < state.GameList.size(); ++i) {
    const RGameList& game = state.GameList[i];
    const RCloudState judged = memo.Judge(state, i, stamp);
    const TDateTime newest = NewestArchive(game);
    const bool playing = IsProcessRunning(running, game.Process);
    if (parser.isSet(json)) {
      games.append(QJsonObject{{"name", game.Name},
                               {"process", game.Process},
                               {"saveFolder", game.SaveFolder},
                               {"enabled", game.Enabled},
                               {"running", playing},
                               {"lastSave", JsonTime(game.LastSave)},
                               {"newestArchive", JsonArchive(game, newest)},
                               {"state", StateKey(judged.State)},
                               {"stateArchive", JsonArchive(game, judged.Archive)}});
      continue;
    }
    Say(QStringLiteral("%1 (%2): %3").arg(game.Name, game.Process, StateText(judged.State)));
    Say(QCoreApplication::translate("cli", "  Carpeta de partidas: %1").arg(game.SaveFolder));
    Say(QCoreApplication::translate("cli", "  Activado: %1")
            .arg(game.Enabled ? QCoreApplication::translate("cli", "sí") : QCoreApplication::translate("cli", "no")));
    if (playing) Say(QCoreApplication::translate("cli", "  Jugando ahora"));
    Say(QCoreApplication::translate("cli", "  Última copia o restauración en este ordenador: %1")
            .arg(DateTimeToStrNever(game.LastSave)));
    Say(QCoreApplication::translate("cli", "  Archivo más reciente en la nube: %1").arg(ArchiveText(game, newest)));
    if (judged.Archive != 0.0 && judged.Archive != newest)
      Say(QCoreApplication::translate("cli", "  Archivo por restaurar: %1").arg(ArchiveText(game, judged.Archive)));
  }
  memo.Save();
  if (parser.isSet(json)) {
    const QJsonObject out{{"cloudFolder", state.Config.CloudFolder}, {"games", games}};
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Indented).constData(), stdout);
  } else if (state.GameList.isEmpty()) {
    Say(QCoreApplication::translate("cli", "No hay juegos. Añade uno con «sorvane add»."));
  }
  return ExitDone;
}
