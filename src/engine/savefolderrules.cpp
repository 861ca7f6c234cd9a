#include "engine/savefolderrules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "common/errors.h"
#include "platform/userfolders.h"

namespace {

enum class Relation { None, Same, Inside, Holds };

// How a stands to b, both real paths.
Relation RelationOf(const QString& a, const QString& b) {
  if (a == b) return Relation::Same;
  if (b == u"/" || a.startsWith(b + u'/')) return Relation::Inside;
  if (a == u"/" || b.startsWith(a + u'/')) return Relation::Holds;
  return Relation::None;
}

QString rsNotASaveFolder() {
  return QCoreApplication::translate(
      "unitmain",
      "La carpeta \"%1\" no puede ser una carpeta de partidas guardadas: %2. Una restauración "
      "sustituiría todo lo que contiene.");
}

// The reason, or empty, for one folder against the user's own folders.
QString UserFolderReason(const QString& real) {
  if (real == u"/") return QCoreApplication::translate("unitmain", "es la carpeta raíz del sistema");
  const QString home = RealFolderPath(QString::fromStdString(platform::HomeFolder()));
  if (!home.isEmpty() && home != u"/") {
    const Relation r = RelationOf(real, home);
    if (r == Relation::Same) return QCoreApplication::translate("unitmain", "es tu carpeta personal");
    if (r == Relation::Holds)
      return QCoreApplication::translate("unitmain", "contiene tu carpeta personal (\"%1\")").arg(home);
  }
  for (const std::string& folder : platform::UserDataFolders()) {
    const QString user = RealFolderPath(QString::fromStdString(folder));
    const Relation r = RelationOf(real, user);
    if (r == Relation::Same)
      return QCoreApplication::translate("unitmain", "es una carpeta personal del usuario (\"%1\")")
          .arg(user);
    if (r == Relation::Holds)
      return QCoreApplication::translate("unitmain", "contiene una carpeta personal del usuario (\"%1\")")
          .arg(user);
  }
  return {};
}

QString CloudReason(const QString& real, const QString& cloudFolder) {
  if (cloudFolder.isEmpty()) return {};
  const QString cloud = RealFolderPath(cloudFolder);
  switch (RelationOf(real, cloud)) {
    case Relation::Same:
      return QCoreApplication::translate("unitmain", "es la carpeta de la nube");
    case Relation::Inside:
      return QCoreApplication::translate("unitmain", "está dentro de la carpeta de la nube (\"%1\")")
          .arg(cloud);
    case Relation::Holds:
      return QCoreApplication::translate("unitmain", "contiene la carpeta de la nube (\"%1\")").arg(cloud);
    case Relation::None:
      break;
  }
  return {};
}

QString GamesReason(const QString& real, const TGameList& games, qsizetype self) {
  for (qsizetype i = 0; i < games.size(); ++i) {
    if (i == self || games[i].SaveFolder.isEmpty()) continue;
    const QString other = RealFolderPath(games[i].SaveFolder);
    switch (RelationOf(real, other)) {
      case Relation::Same:
        return QCoreApplication::translate("unitmain", "es la carpeta de partidas guardadas del juego \"%1\"")
            .arg(games[i].Name);
      case Relation::Inside:
        return QCoreApplication::translate(
                   "unitmain", "está dentro de la carpeta de partidas guardadas del juego \"%1\" (\"%2\")")
            .arg(games[i].Name, other);
      case Relation::Holds:
        return QCoreApplication::translate(
                   "unitmain", "contiene la carpeta de partidas guardadas del juego \"%1\" (\"%2\")")
            .arg(games[i].Name, other);
      case Relation::None:
        break;
    }
  }
  return {};
}

QString Reason(const QString& real, const QString& cloudFolder, const TGameList& games, qsizetype self) {
  QString why = UserFolderReason(real);
  if (why.isEmpty()) why = CloudReason(real, cloudFolder);
  if (why.isEmpty()) why = GamesReason(real, games, self);
  return why;
}

}  // namespace

QString RealFolderPath(const QString& Folder) {
  if (Folder.isEmpty()) return {};
  QString path = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
  // The part that exists is resolved; the rest is taken as written (it cannot hold a link yet).
  QString rest;
  while (!QFileInfo::exists(path) && path != u"/") {
    const qsizetype slash = path.lastIndexOf(u'/');
    rest.prepend(path.mid(slash));
    path = slash > 0 ? path.left(slash) : QStringLiteral("/");
  }
  const QString real = QFileInfo(path).canonicalFilePath();
  if (!real.isEmpty()) path = real;
  return QDir::cleanPath(path + rest);
}

QString SaveFolderRefusal(const QString& SaveFolder, const QString& CloudFolder, const TGameList& Games,
                          qsizetype Self) {
  if (SaveFolder.isEmpty()) return {};
  const QString why = Reason(RealFolderPath(SaveFolder), CloudFolder, Games, Self);
  return why.isEmpty() ? QString() : rsNotASaveFolder().arg(SaveFolder, why);
}

QString CloudFolderRefusal(const QString& CloudFolder, const TGameList& Games) {
  if (CloudFolder.isEmpty()) return {};
  const QString cloud = RealFolderPath(CloudFolder);
  for (const RGameList& game : Games) {
    if (game.SaveFolder.isEmpty()) continue;
    const QString save = RealFolderPath(game.SaveFolder);
    QString why;
    switch (RelationOf(cloud, save)) {
      case Relation::Same:
        why = QCoreApplication::translate("unitmain", "es la carpeta de partidas guardadas del juego \"%1\"");
        break;
      case Relation::Inside:
        why = QCoreApplication::translate("unitmain",
                                          "está dentro de la carpeta de partidas guardadas del juego \"%1\"");
        break;
      case Relation::Holds:
        why = QCoreApplication::translate("unitmain",
                                          "contiene la carpeta de partidas guardadas del juego \"%1\"");
        break;
      case Relation::None:
        continue;
    }
    return QCoreApplication::translate(
               "unitmain",
               "La carpeta \"%1\" no puede ser la carpeta de la nube: %2. Una restauración de ese juego "
               "borraría las copias de seguridad.")
        .arg(CloudFolder, why.arg(game.Name));
  }
  return {};
}

bool LinkRules::Allows(const QString& Folder) const {
  return Reason(RealFolderPath(Folder), cloudFolder_, games_, self_).isEmpty();
}

void CheckSaveFolderOrRaise(const QString& CloudFolder, const TGameList& Games, qsizetype GameIndex) {
  if (GameIndex < 0 || GameIndex >= Games.size()) return;
  const QString why = SaveFolderRefusal(Games[GameIndex].SaveFolder, CloudFolder, Games, GameIndex);
  if (!why.isEmpty()) throw EFileError(why);
}
