/*
 * Decides whether a folder may serve as a save folder or as the cloud folder, and words the
 * refusal in Spanish when it may not. A path becomes a Place, two Places are compared by
 * RelationOf, and ReasonFor turns the relation to a guarded folder into a reason, where an empty
 * string means allowed. SaveFolderJudge gathers the guarded folders once and answers from that
 * list, so it sees the folders as they were when it was made. LinkRules shares one such judge,
 * made on first use, while the cloud checks compare Places directly.
 */
#include "engine/savefolderrules.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <mutex>
#include <vector>

#include "common/constants.h"
#include "common/errors.h"
#include "engine/configstore.h"
#include "platform/folderidentity.h"
#include "platform/userfolders.h"

namespace {

// Read from the first folder's side: Inside means the first lies below the second, Holds means the
// second lies below the first.
enum class Relation { None, Same, Inside, Holds };

// A folder as the rules see it: its resolved path, the identities of its nearest existing folder
// and of every folder above that, and the names below it that do not exist yet.
struct Place {
  QString path;
  // Nearest folder first, so front() is the deepest one that exists and the later entries are its
  // parents.
  std::vector<platform::FolderIdentity> chain;
  // In order downwards from chain.front(); empty when the whole folder exists.
  QStringList missing;
  // Without a chain there is no identity to compare, and such a place is related to nothing.
  bool Known() const { return !chain.empty(); }
};

QString FromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

Place PlaceOf(const QString& folder, platform::IdentityCache* cache = nullptr) {
  Place p;
  if (folder.isEmpty()) return p;
  const platform::ResolvedFolderPath resolved =
      platform::ResolveFolderPath(QFile::encodeName(folder).toStdString(), cache);
  p.path = FromNative(resolved.Joined());
  p.chain = platform::IdentityChain(resolved.existing, cache);
  for (const std::string& name : resolved.missing) p.missing.append(FromNative(name));
  return p;
}

// Same when a is b, Inside when a lies below b, else None.
Relation AtOrBelow(const Place& a, const Place& b) {
  // Must come first, as front() below is undefined on an empty chain.
  if (!a.Known() || !b.Known()) return Relation::None;
  if (b.missing.isEmpty()) {
    // An existing b is looked for among a's parents by identity, so links and spelling don't
    // matter. With a = /home/u/games/new, where "new" is missing, the chain is games, u, home,
    // root: b = /home/u is found at the second place, giving Inside.
    const auto at = std::find(a.chain.begin(), a.chain.end(), b.chain.front());
    if (at == a.chain.end()) return Relation::None;
    // Being found at the front is not enough for Same: if a still has missing names, it will lie
    // below b once made.
    return at == a.chain.begin() && a.missing.isEmpty() ? Relation::Same : Relation::Inside;
  }
  // b is not there yet: a lies below the same existing folder by the same names. Case is
  // ignored: on a file system that ignores it they will be one folder once made.
  if (!(a.chain.front() == b.chain.front()) || a.missing.size() < b.missing.size()) return Relation::None;
  // The size check above keeps a.missing[i] in range. If b misses Saves/Slot and a misses
  // saves/slot/old below the same folder, both names match and 3 is more than 2, so a is Inside;
  // with equal counts it is Same.
  for (qsizetype i = 0; i < b.missing.size(); ++i)
    if (a.missing[i].compare(b.missing[i], Qt::CaseInsensitive) != 0) return Relation::None;
  return a.missing.size() == b.missing.size() ? Relation::Same : Relation::Inside;
}

// Asks in both directions. Same reads alike both ways and would have shown in the first call, so a
// hit in the second can only mean that a holds b.
Relation RelationOf(const Place& a, const Place& b) {
  const Relation r = AtOrBelow(a, b);
  if (r != Relation::None) return r;
  return AtOrBelow(b, a) == Relation::None ? Relation::None : Relation::Holds;
}

// %1 takes the folder as the user wrote it, %2 a reason from ReasonFor.
QString rsNotASaveFolder() {
  return QCoreApplication::translate(
      "unitmain",
      "La carpeta \"%1\" no puede ser una carpeta de partidas guardadas: %2. Una restauración "
      "sustituiría todo lo que contiene.");
}

// The kind settles which relations are refused, and with which words; ReasonFor holds that table.
enum class Kind {
  Root,
  Home,
  User,
  System,        // refused with everything inside it
  SystemItself,  // refused itself and by folders holding it; what lies inside is free
  Own,           // Sorvane's own folders, with everything inside them
  Cloud,
  Game,
};

struct Guarded {
  Kind kind;
  Place place;
  // Index into the game list for Kind::Game, -1 for the other kinds.
  qsizetype game = -1;
};

// Why a folder standing in relation r to the guarded folder g cannot be a save folder; empty when
// that relation is allowed.
QString ReasonFor(Relation r, const Guarded& g, const TGameList& games) {
  // The resolved path, which may differ from the text in the settings when links are involved.
  const QString& path = g.place.path;
  switch (g.kind) {
    case Kind::Root:
      // Every folder lies inside the root, so refusing more than Same here would refuse them all.
      return r == Relation::Same ? QCoreApplication::translate("unitmain", "es la carpeta raíz del sistema")
                                 : QString();
    case Kind::Home:
      if (r == Relation::Same) return QCoreApplication::translate("unitmain", "es tu carpeta personal");
      if (r == Relation::Holds)
        return QCoreApplication::translate("unitmain", "contiene tu carpeta personal (\"%1\")").arg(path);
      // Inside is allowed: save folders commonly lie somewhere below the home.
      return {};
    case Kind::User:
      if (r == Relation::Same)
        return QCoreApplication::translate("unitmain", "es una carpeta personal del usuario (\"%1\")")
            .arg(path);
      if (r == Relation::Holds)
        return QCoreApplication::translate("unitmain", "contiene una carpeta personal del usuario (\"%1\")")
            .arg(path);
      return {};
    case Kind::System:
    case Kind::SystemItself:
      if (r == Relation::Same)
        return QCoreApplication::translate("unitmain", "es una carpeta del sistema (\"%1\")").arg(path);
      if (r == Relation::Holds)
        return QCoreApplication::translate("unitmain", "contiene una carpeta del sistema (\"%1\")").arg(path);
      // The one difference between the two system kinds: /etc/game is refused, /var/game is not.
      if (r == Relation::Inside && g.kind == Kind::System)
        return QCoreApplication::translate("unitmain", "está dentro de una carpeta del sistema (\"%1\")")
            .arg(path);
      return {};
    case Kind::Own:
      if (r == Relation::Same)
        return QCoreApplication::translate("unitmain", "es una carpeta propia de Sorvane (\"%1\")").arg(path);
      if (r == Relation::Inside)
        return QCoreApplication::translate("unitmain",
                                           "está dentro de una carpeta propia de Sorvane (\"%1\")")
            .arg(path);
      if (r == Relation::Holds)
        return QCoreApplication::translate("unitmain", "contiene una carpeta propia de Sorvane (\"%1\")")
            .arg(path);
      return {};
    case Kind::Cloud:
      if (r == Relation::Same) return QCoreApplication::translate("unitmain", "es la carpeta de la nube");
      if (r == Relation::Inside)
        return QCoreApplication::translate("unitmain", "está dentro de la carpeta de la nube (\"%1\")")
            .arg(path);
      if (r == Relation::Holds)
        return QCoreApplication::translate("unitmain", "contiene la carpeta de la nube (\"%1\")").arg(path);
      return {};
    case Kind::Game: {
      // Only Game entries reach this index, so games must be the same list their indexes were
      // taken from.
      const QString& name = games[g.game].Name;
      if (r == Relation::Same)
        return QCoreApplication::translate("unitmain", "es la carpeta de partidas guardadas del juego \"%1\"")
            .arg(name);
      if (r == Relation::Inside)
        return QCoreApplication::translate(
                   "unitmain", "está dentro de la carpeta de partidas guardadas del juego \"%1\" (\"%2\")")
            .arg(name, path);
      if (r == Relation::Holds)
        return QCoreApplication::translate(
                   "unitmain", "contiene la carpeta de partidas guardadas del juego \"%1\" (\"%2\")")
            .arg(name, path);
      return {};
    }
  }
  return {};
}

// Drops an empty name or a place without identities, so callers may pass folders that are not set.
void AddPlace(std::vector<Guarded>& out, Kind kind, const std::string& folder,
              platform::IdentityCache* cache = nullptr) {
  if (folder.empty()) return;
  Place place = PlaceOf(FromNative(folder), cache);
  if (place.Known()) out.push_back({kind, std::move(place)});
}

void AddSystemFolders(std::vector<Guarded>& out, platform::IdentityCache* cache = nullptr) {
  for (const char* folder : {"/dev", "/proc", "/sys", "/run", "/etc", "/usr", "/boot"})
    AddPlace(out, Kind::System, folder, cache);
  AddPlace(out, Kind::System, platform::RuntimeFolder(), cache);
  for (const char* folder : {"/var", "/tmp"}) AddPlace(out, Kind::SystemItself, folder, cache);
}

void AddOwnFolders(std::vector<Guarded>& out, platform::IdentityCache* cache = nullptr) {
  // Starts with a slash because it is appended straight to a base folder.
  const std::string own = '/' + ProgramName.toStdString();
  if (!platform::ConfigHomeFolder().empty())
    AddPlace(out, Kind::Own, DefaultDataFolder().toStdString(), cache);
  // An empty base must be skipped here: with the name appended it would no longer be empty, and
  // would name a folder directly below the root.
  for (const std::string& base :
       {platform::StateHomeFolder(), platform::DataHomeFolder(), platform::CacheHomeFolder()})
    if (!base.empty()) AddPlace(out, Kind::Own, base + own, cache);
  // The key stores (the user's settings and the machine's) live beside other programs' files.
  for (const std::string& base : {platform::ConfigHomeFolder(), platform::FirstConfigDirFolder()})
    if (!base.empty()) AddPlace(out, Kind::Own, base + "/registry", cache);
}

}  // namespace

QString ResolvedSaveFolder(const QString& Folder) {
  if (Folder.isEmpty()) return {};
  return FromNative(platform::ResolveFolderPath(QFile::encodeName(Folder).toStdString()).Joined());
}

struct SaveFolderJudge::Data {
  TGameList games;
  std::vector<Guarded> guarded;     // in the order the reasons are given
  // Lets RefusalOfGame reuse a place already resolved.
  std::vector<std::size_t> gameAt;  // games[i]'s entry in guarded, or SIZE_MAX

  // Gives the reason against the folder, or an empty string. The game at self is passed over,
  // since its own save folder would otherwise always clash with itself.
  QString Reason(const Place& folder, qsizetype self) const {
    if (!folder.Known()) return {};
    // What the folder is comes before what it lies in or holds: "/tmp" is a system folder first.
    QString other;
    for (const Guarded& g : guarded) {
      if (g.kind == Kind::Game && g.game == self) continue;
      const Relation r = RelationOf(folder, g.place);
      // Once a reason for Inside or Holds is kept, only Same can still change the answer. For
      // /home, holding the home folder gives the reason, and the user folders it also holds are
      // skipped.
      if (r == Relation::None || (r != Relation::Same && !other.isEmpty())) continue;
      const QString why = ReasonFor(r, g, games);
      if (r == Relation::Same && !why.isEmpty()) return why;
      // Reached with Inside or Holds only, as each kind has a reason for Same. An allowed relation
      // leaves this empty, and the search goes on.
      other = why;
    }
    return other;
  }
};

// The order of the calls below is the order of precedence among reasons, so moving one changes
// which message the user sees.
SaveFolderJudge::SaveFolderJudge(const QString& CloudFolder, const TGameList& Games)
    : d_(std::make_unique<Data>()) {
  d_->games = Games;
  std::vector<Guarded>& g = d_->guarded;
  // One cache for the making: the folders share most of their parents.
  platform::IdentityCache cache;
  AddPlace(g, Kind::Root, "/", &cache);
  // A home that is the root itself guards nothing more than the root does.
  if (const std::string home = platform::HomeFolder(); !home.empty() && home != "/")
    AddPlace(g, Kind::Home, home, &cache);
  for (const std::string& folder : platform::UserDataFolders()) AddPlace(g, Kind::User, folder, &cache);
  AddSystemFolders(g, &cache);
  AddOwnFolders(g, &cache);
  if (!CloudFolder.isEmpty()) AddPlace(g, Kind::Cloud, QFile::encodeName(CloudFolder).toStdString(), &cache);
  // SIZE_MAX stays for games whose folder is empty or could not be identified.
  d_->gameAt.assign(static_cast<std::size_t>(Games.size()), SIZE_MAX);
  for (qsizetype i = 0; i < Games.size(); ++i) {
    if (Games[i].SaveFolder.isEmpty()) continue;
    Place place = PlaceOf(Games[i].SaveFolder, &cache);
    if (!place.Known()) continue;
    // Taken before the push, when the size is the index the new entry will get.
    d_->gameAt[static_cast<std::size_t>(i)] = g.size();
    g.push_back({Kind::Game, std::move(place), i});
  }
}

// Defined here because unique_ptr needs the complete Data to delete it, and the header only
// declares it.
SaveFolderJudge::~SaveFolderJudge() = default;

// Resolves SaveFolder afresh at each call, but compares it with the identities gathered in the
// constructor.
QString SaveFolderJudge::Refusal(const QString& SaveFolder, qsizetype Self) const {
  if (SaveFolder.isEmpty()) return {};
  const QString why = d_->Reason(PlaceOf(SaveFolder), Self);
  return why.isEmpty() ? QString() : rsNotASaveFolder().arg(SaveFolder, why);
}

QString SaveFolderJudge::RefusalOfGame(qsizetype Game) const {
  if (Game < 0 || Game >= d_->games.size()) return {};
  const std::size_t at = d_->gameAt[static_cast<std::size_t>(Game)];
  // No stored place: ask the long way, which also answers an empty folder with an empty string.
  if (at == SIZE_MAX) return Refusal(d_->games[Game].SaveFolder, Game);
  const QString why = d_->Reason(d_->guarded[at].place, Game);
  return why.isEmpty() ? QString() : rsNotASaveFolder().arg(d_->games[Game].SaveFolder, why);
}

bool SaveFolderJudge::Allows(const QString& Folder, qsizetype Self) const {
  return d_->Reason(PlaceOf(Folder), Self).isEmpty();
}

// Builds a whole judge for a single answer; to check several folders, keep one SaveFolderJudge
// instead.
QString SaveFolderRefusal(const QString& SaveFolder, const QString& CloudFolder, const TGameList& Games,
                          qsizetype Self) {
  if (SaveFolder.isEmpty()) return {};
  return SaveFolderJudge(CloudFolder, Games).Refusal(SaveFolder, Self);
}

QString SafetySnapshotsInCloudRefusal(const QString& CloudFolder) {
  const std::string state = platform::StateHomeFolder();
  if (CloudFolder.isEmpty() || state.empty()) return {};
  const Place stateFolder = PlaceOf(FromNative(state));
  QString why;
  // Any overlap is refused. With the state in /home/u/.local/state, a cloud folder of /home/u
  // holds it and would take the safety copies along.
  switch (RelationOf(PlaceOf(CloudFolder), stateFolder)) {
    case Relation::Same:
      why = QCoreApplication::translate("unitmain", "es la carpeta del estado de este ordenador (\"%1\")");
      break;
    case Relation::Inside:
      why = QCoreApplication::translate("unitmain",
                                        "está dentro de la carpeta del estado de este ordenador (\"%1\")");
      break;
    case Relation::Holds:
      why = QCoreApplication::translate("unitmain",
                                        "contiene la carpeta del estado de este ordenador (\"%1\")");
      break;
    case Relation::None:
      return {};
  }
  return QCoreApplication::translate(
             "unitmain",
             "La carpeta \"%1\" no puede ser la carpeta de la nube: %2. Ahí se guardan las copias locales "
             "que se hacen antes de cada restauración, y esas copias no deben ir a la nube.")
      .arg(CloudFolder, why.arg(stateFolder.path));
}

// Games are checked first, then the state folder, then the system's and Sorvane's folders; the
// first clash gives the message.
QString CloudFolderRefusal(const QString& CloudFolder, const TGameList& Games) {
  if (CloudFolder.isEmpty()) return {};
  platform::IdentityCache cache;
  const Place cloud = PlaceOf(CloudFolder, &cache);
  for (const RGameList& game : Games) {
    if (game.SaveFolder.isEmpty()) continue;
    QString why;
    switch (RelationOf(cloud, PlaceOf(game.SaveFolder, &cache))) {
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
        // Goes on to the next game, whereas the breaks above only leave the switch and lead to the
        // refusal below.
        continue;
    }
    return QCoreApplication::translate(
               "unitmain",
               "La carpeta \"%1\" no puede ser la carpeta de la nube: %2. Una restauración de ese juego "
               "borraría las copias de seguridad.")
        .arg(CloudFolder, why.arg(game.Name));
  }
  if (const QString why = SafetySnapshotsInCloudRefusal(CloudFolder); !why.isEmpty()) return why;
  // Root, home and user folders are not added, so being a folder such as Documents is no ground
  // for refusal here.
  std::vector<Guarded> guarded;
  AddSystemFolders(guarded, &cache);
  AddOwnFolders(guarded, &cache);
  for (const Guarded& g : guarded) {
    // An unrelated folder gives an empty reason for each kind, so None needs no check of its own.
    if (const QString why = ReasonFor(RelationOf(cloud, g.place), g, Games); !why.isEmpty())
      return QCoreApplication::translate("unitmain",
                                         "La carpeta \"%1\" no puede ser la carpeta de la nube: %2.")
          .arg(CloudFolder, why);
  }
  return {};
}

struct LinkRules::Shared {
  QString cloudFolder;
  TGameList games;
  // -1 matches no game, so every game's save folder is guarded.
  qsizetype self = -1;
  std::once_flag made;
  std::unique_ptr<SaveFolderJudge> judge;

  // ListSaveFiles may ask from two threads at once: call_once lets one build the judge while the
  // other waits. If the building throws, the flag stays unset and the next question tries again.
  const SaveFolderJudge& Judge() {
    std::call_once(made, [this] { judge = std::make_unique<SaveFolderJudge>(cloudFolder, games); });
    return *judge;
  }
};

LinkRules::LinkRules() : shared_(std::make_shared<Shared>()) {}

// The fields must be filled before the first question, because the judge copies them once and
// later changes would not reach it.
LinkRules::LinkRules(const QString& CloudFolder, const TGameList& Games, qsizetype Self)
    : shared_(std::make_shared<Shared>()) {
  shared_->cloudFolder = CloudFolder;
  shared_->games = Games;
  shared_->self = Self;
}

bool LinkRules::Allows(const QString& Folder) const { return shared_->Judge().Allows(Folder, shared_->self); }

const QString& LinkRules::CloudFolder() const { return shared_->cloudFolder; }

// An index outside the list passes silently, as there is no game to check.
void CheckSaveFolderOrRaise(const QString& CloudFolder, const TGameList& Games, qsizetype GameIndex) {
  if (GameIndex < 0 || GameIndex >= Games.size()) return;
  const QString why = SaveFolderJudge(CloudFolder, Games).RefusalOfGame(GameIndex);
  if (!why.isEmpty()) throw EFileError(why);
}
