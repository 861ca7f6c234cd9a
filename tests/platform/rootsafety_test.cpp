// What root does for a user: work done with the user's rights, and folders that only root can
// change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "platform/asuser.h"
#include "platform/registry.h"
#include "platform/rootfolder.h"
#include "support/tempenv.h"

using namespace platform;

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// A bare number is enough, since chown and setuid take ids without asking for an account. It
// serves as both the user id and the group id in these tests.
constexpr unsigned kNobody = 65534;

class RootSafety : public TempEnvTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root can look at folders of other owners and take a user's ids";
    // Mode 0755 lets kNobody walk through the temporary root to its home in the test of DoAsUser,
    // while nobody but root can write there, so the root itself is not the folder that gets
    // blamed.
    ASSERT_EQ(chmod(S(env.Root()).c_str(), 0755), 0);
  }
  // Parents missing on the way are made by mkpath and stay root's; just the last folder gets the
  // owner and mode. A second call on a folder that exists changes it and leaves what lies inside
  // alone. The chmod is needed because the umask cuts the mode mkpath makes folders with.
  QString Folder(const QString& relative, unsigned owner, mode_t mode) const {
    const QString path = env.Path(relative);
    QDir().mkpath(path);
    EXPECT_EQ(chown(S(path).c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(S(path).c_str(), mode), 0);
    return path;
  }
};

}  // namespace

// Where several folders lie on the way, the blame goes to the one that others can change, even
// when the folder asked for is root's or is not made yet. Writing by the group is enough for
// blame, also when that group is root's.
TEST_F(RootSafety, AFolderIsRootsAloneOnlyWhenEveryFolderOnItsWayIs) {
  // The temporary folder lies in the sticky /tmp, like many real ones.
  struct Case {
    const char* name;
    std::function<QString()> make;  // the folder to look at
    QString expected;               // "" or the folder to blame
  };
  const QString root = env.Root();
  const Case cases[] = {
      {"root's own", [&] { return Folder("a/opt/Sorvane", 0, 0755); }, ""},
      {"not made yet, in root's own", [&] { return Folder("b/opt", 0, 0755) + "/Sorvane"; }, ""},
      {"a user's folder", [&] { return Folder("c/Sorvane", kNobody, 0755); }, root + "/c/Sorvane"},
      {"not made yet, in a user's folder", [&] { return Folder("d/evil", kNobody, 0755) + "/Sorvane"; },
       root + "/d/evil"},
      {"root's, inside a user's",
       [&] {
         // The inner folder is made first, as root's, and the second call then hands over its
         // parent alone. The parent is blamed because its owner can rename the inner folder and
         // put another in its place.
         Folder("e/evil/Sorvane", 0, 0755);
         return Folder("e/evil", kNobody, 0755) + "/Sorvane";
       },
       root + "/e/evil"},
      {"writable by its group", [&] { return Folder("f/Sorvane", 0, 0775); }, root + "/f/Sorvane"},
      {"writable by others, even sticky", [&] { return Folder("g/Sorvane", 0, 01777); }, root + "/g/Sorvane"},
      {"below a sticky folder for all",
       [&] {
         // In a sticky folder an entry can be renamed or deleted by its owner, the folder's owner
         // or root, so root's Sorvane stays in place. The same 01777 on the last folder is blamed
         // in the row above, as anyone can add files there.
         Folder("h", 0, 01777);
         return Folder("h/Sorvane", 0, 0755);
       },
       ""},
      {"below a folder all can write",
       [&] {
         // Without the sticky bit anyone can move root's Sorvane away and make another under its
         // name.
         Folder("i", 0, 0777);
         return Folder("i/Sorvane", 0, 0755);
       },
       root + "/i"},
      {"a link on the way",
       [&] {
         // Link and target are both root's, so being a link is the one thing left to blame.
         Folder("j/real", 0, 0755);
         EXPECT_TRUE(QFile::link(env.Path("j/real"), env.Path("j/link")));
         return env.Path("j/link/Sorvane");
       },
       root + "/j/link"},
      {"relative", [] { return QStringLiteral("opt/Sorvane"); }, "opt/Sorvane"},
      {"with ..", [&] { return Folder("k/opt", 0, 0755) + "/../opt"; }, root + "/k/opt/../opt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row makes its folders here, after the trace is set, so a chown or chmod that fails in
    // Folder is reported under the row's name.
    const QString path = c.make();
    EXPECT_EQ(QString::fromStdString(FolderOthersCanChange(S(path))), c.expected);
  }
}

TEST_F(RootSafety, MissingFoldersAreMadeRootsWithTheirModeAndNeverThroughAUsersFolderOrALink) {
  struct Case {
    const char* name;
    std::function<QString()> make;  // the folder to make
    QString blamed;                 // "" or the folder that stopped it
    int error;                      // its errno, 0 when others can change it
    QString untouched;              // a folder in which nothing may have been made
  };
  const QString root = env.Root();
  const Case cases[] = {
      {"missing parents in root's own", [&] { return Folder("a", 0, 0755) + "/opt/deep/Sorvane"; }, "", 0,
       ""},
      {"already there", [&] { return Folder("b/Sorvane", 0, 0755); }, "", 0, ""},
      {"through a user's folder", [&] { return Folder("c/evil", kNobody, 0755) + "/opt/Sorvane"; },
       root + "/c/evil", 0, root + "/c/evil"},
      {"a user's folder at the end", [&] { return Folder("d/Sorvane", kNobody, 0755); }, root + "/d/Sorvane",
       0, ""},
      {"through a link",
       [&] {
         // The folder to stay empty is the link's target, because that is where opt would turn up
         // if the link were followed.
         Folder("e/real", 0, 0755);
         EXPECT_TRUE(QFile::link(env.Path("e/real"), env.Path("e/link")));
         return env.Path("e/link/opt/Sorvane");
       },
       root + "/e/link", ELOOP, root + "/e/real"},
      {"through a file",
       [&] {
         TempEnv::WriteFile(Folder("f", 0, 0755) + "/file", "x");
         return env.Path("f/file/Sorvane");
       },
       root + "/f/file", ENOTDIR, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = c.make();
    // A umask that would keep others from running the programs.
    const mode_t oldMask = umask(077);
    const RootFolderFailure failed = MakeRootFolders(S(path));
    // The umask belongs to the whole process, so it is put back before the next row makes its
    // folders.
    umask(oldMask);
    EXPECT_EQ(QString::fromStdString(failed.Folder), c.blamed);
    if (c.blamed.isEmpty()) {
      // Climbs from the path to just below the temporary root, so parents are checked as well:
      // a/opt/deep/Sorvane, a/opt/deep, a/opt, then a.
      for (QString f = path; f != root; f = QFileInfo(f).path()) {
        struct stat st {};
        // With lstat a link would show as a link and fail the next check, where stat would report
        // the folder behind it.
        ASSERT_EQ(lstat(S(f).c_str(), &st), 0) << S(f);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << S(f);
        EXPECT_EQ(st.st_uid, 0u) << S(f);
        // Under umask 077 a plain mkdir with 0755 leaves 0700, so the mode has to be set apart
        // from the umask. The mask 07777 also shows a stray setuid, setgid or sticky bit.
        EXPECT_EQ(st.st_mode & 07777, 0755u) << S(f);
      }
    } else {
      EXPECT_EQ(failed.Error, c.error);
      // A failure is one of two kinds: a system error with its errno, or a folder that others can
      // change, with error 0.
      EXPECT_EQ(failed.OthersCanChange, c.error == 0);
    }
    if (!c.untouched.isEmpty()) {
      // Stopping late would show here: an opt made in the user's folder before the refusal counts
      // as a failure.
      EXPECT_EQ(QDir(c.untouched).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
  }
}

TEST_F(RootSafety, WorkForAUserRunsWithTheUsersIdsAndGroupsAndOnlyAnswers) {
  const QString home = Folder("home", kNobody, 0755);
  UserAccount user;
  user.Uid = kNobody;
  user.Gid = kNobody;
  user.Name = "nobody";
  user.Home = S(home);
  int changedHere = 0;
  // The work runs in a child process, where a failed EXPECT would be lost with the child's memory.
  // So it returns the name of the first check that failed, or an empty string when all passed.
  const std::string answer = DoAsUser(user, [&]() -> std::string {
    changedHere = 1;  // the child's memory, not ours
    if (getuid() != kNobody || geteuid() != kNobody || getgid() != kNobody || getegid() != kNobody)
      return "wrong ids";
    // The saved ids are the user's too: root cannot be taken back.
    if (setuid(0) == 0 || seteuid(0) == 0) return "root came back";
    gid_t groups[64];
    const int n = getgroups(64, groups);
    // Changing the user and group ids leaves the supplementary groups as they were, so root's
    // group has to be dropped in a step of its own.
    for (int i = 0; i < n; ++i)
      if (groups[i] == 0) return "kept root's group";
    QFile out(QString::fromStdString(user.Home) + "/made");
    if (!out.open(QIODevice::WriteOnly)) return "cannot write in the home";
    // Root's own folders are out of reach.
    if (QFile(QString::fromStdString(user.Home) + "/../root-only").open(QIODevice::WriteOnly))
      return "wrote as root";
    return {};
  });
  EXPECT_EQ(answer, "");
  EXPECT_EQ(changedHere, 0);
  struct stat st {};
  // Files outlast the child, so the owner of the one it made confirms from outside which user did
  // the work.
  ASSERT_EQ(stat(S(home + "/made").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_FALSE(QFile::exists(env.Path("root-only")));

  EXPECT_EQ(DoAsUser(user, []() -> std::string { return "refused"; }), "refused");
  // An exception cannot cross from one process to another; its message comes back as the answer,
  // in the same form as a returned refusal.
  EXPECT_EQ(DoAsUser(user, []() -> std::string { throw std::runtime_error("broke"); }), "broke");
}

// A link in the place of the key store's lock would make a writer create the file it names.
TEST(KeyStoreLock, ALinkInTheLocksPlaceIsNeverFollowed) {
  // Nothing here needs root, so the test stands outside RootSafety, whose SetUp would skip it for
  // other users.
  TempEnv env;
  const QString store = QString::fromStdString(Registry::StoreFilePath(RegRoot::CurrentUser));
  QDir().mkpath(QFileInfo(store).path());
  const QString target = env.Path("nologin");
  // The target does not exist, so an open that followed the link and was allowed to create would
  // leave a file there.
  ASSERT_TRUE(QFile::link(target, store + ".lock"));
  Registry reg;
  EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Tervalon\\Sorvane", true));
  EXPECT_FALSE(QFileInfo::exists(target));
  // Without the lock the store must not be written either.
  EXPECT_FALSE(QFileInfo::exists(store));
}
