#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/constants.h"
#include "engine/updatelaunch.h"
#include "engine/updates.h"
#include "engine/updatesfixture.h"

namespace {

class DoUpdateTest : public UpdatesTest {
 protected:
  // An installer that records its arguments (NUL-separated) in a marker file.
  QByteArray Installer() const {
    return QStringLiteral("#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > '%1.tmp' && mv '%1.tmp' '%1'\n")
        .arg(Marker())
        .toUtf8();
  }
  QString Marker() const { return env.Path("marker"); }
  // The download lies in a folder of its own below the temporary folder.
  QString Local() const {
    const QStringList made = QDir(env.Path("tmp")).entryList({ProgramName + "-update-*"}, QDir::Dirs);
    return made.size() == 1 ? env.Path("tmp/" + made.first() + "/SorvaneSetup") : QStringLiteral("(none)");
  }
  // The name a download once had in the shared temporary folder, which anybody could take.
  QString SharedName() const { return env.Path("tmp/SorvaneSetup"); }
  QString RunsDownload() const { return "info|" + ProgramName + "|" + rsUpdateRunsDownloadedInstaller(); }

  // The program's descriptor as the last check left it, and the installer on the server.
  void Offer(const QByteArray& served, const QString& signature, const QString& params = "/update") {
    TempEnv::WriteFile(serverRoot.filePath("setup.bin"), served);
    HttpRoute file;
    file.File = "setup.bin";
    server.Route("/files/SorvaneSetup", file);
    State.UpdateData.NewVersion = "0.12.0.0";
    State.UpdateData.DownloadURL = Url("/files/SorvaneSetup");
    State.UpdateData.FileName = "SorvaneSetup";
    State.UpdateData.Parameters = params;
    State.UpdateData.Signature = signature;
  }

  // The started installer runs on its own: wait for its marker.
  std::optional<QList<QByteArray>> StartedArguments() const {
    for (int i = 0; i < 1200 && !QFile::exists(Marker()); ++i) QThread::msleep(25);
    if (!QFile::exists(Marker())) return std::nullopt;
    QList<QByteArray> args = TempEnv::ReadFile(Marker()).split('\0');
    args.removeLast();
    return args;
  }

  QString DownloadError() const { return "error|" + ProgramName + "|" + rErrorDownloadingUpdate(); }
};

}  // namespace

TEST_F(DoUpdateTest, AVerifiedInstallerStartsWithTheParametersAndSorvaneEnds) {
  Offer(Installer(), Keys.SignHex(Installer()), R"(/UPDATE "--lang" ca)");
  Updates().DoUpdate();

  EXPECT_EQ(Started, QStringList{Local() + R"(|/UPDATE "--lang" ca)"});
  EXPECT_EQ(StartedArguments(), (QList<QByteArray>{"/UPDATE", "--lang", "ca"}));
  EXPECT_EQ(Prompts.Shown, (QStringList{RunsDownload(), "shutdown"}));
  EXPECT_TRUE(State.Closing);
  EXPECT_EQ(Busy, (QList<bool>{true, false, true, false}));  // no busy cursor over the message
}

// The installer runs as root and the descriptor is not signed: only the installer's own switches
// may pass, never an option of Qt's or anything else.
TEST_F(DoUpdateTest, ParametersOtherThanTheInstallersOwnSwitchesStartNothing) {
  for (const char* params : {"/update -platformpluginpath /tmp/x", "-platform vnc", "/update /x=1",
                             R"(/update "C:\Program Files\Sorvane")", "--lang ../../x", "/update --lang"}) {
    SCOPED_TRACE(params);
    Offer(Installer(), Keys.SignHex(Installer()), params);
    Prompts.Shown.clear();
    Updates().DoUpdate();
    EXPECT_EQ(Prompts.Shown, QStringList{"error|" + ProgramName + "|" + rErrorUpdateParameters()});
  }
  EXPECT_TRUE(Started.isEmpty());
  EXPECT_FALSE(Requests().contains("/files/SorvaneSetup"));  // nothing fetched either
  EXPECT_FALSE(State.Closing);
}

TEST_F(DoUpdateTest, YesToTheQuestionUpdatesAndEmptyParametersGiveNoArguments) {
  Offer(Installer(), Keys.SignHex(Installer()), "");
  State.UpdateAvailable = 1;
  Prompts.Answers = {true};
  Updates().AskToUpdate();
  EXPECT_EQ(StartedArguments(), QList<QByteArray>());
  EXPECT_EQ(Prompts.Shown,
            (QStringList{"ask|" + rsUpdate() + "|" + rsUpdateNewVersion(), RunsDownload(), "shutdown"}));
}

TEST_F(DoUpdateTest, AnInstallerWhoseSignatureDoesNotCheckOutIsDeletedAndNeverStarted) {
  KeyPair other;
  const QByteArray tampered = "#!/bin/sh\ntouch '" + Marker().toUtf8() + "'\n";
  const struct {
    const char* what;
    QByteArray served;
    QString signature;
  } cases[] = {
      {"other bytes", tampered, Keys.SignHex(Installer())},
      {"other key", Installer(), other.SignHex(Installer())},
      {"empty file", QByteArray(), Keys.SignHex(Installer())},
      {"cut short", Installer().left(Installer().size() / 2), Keys.SignHex(Installer())},
  };
  for (const auto& c : cases) {
    Offer(c.served, c.signature);
    Prompts.Shown.clear();
    Busy.clear();
    Updates().DoUpdate();
    EXPECT_EQ(Prompts.Shown, QStringList{"error|" + ProgramName + "|" + rErrorUpdateSignature()}) << c.what;
    EXPECT_EQ(QDir(env.Path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList()) << c.what;
    EXPECT_EQ(Busy, (QList<bool>{true, false})) << c.what;
  }
  EXPECT_TRUE(Started.isEmpty());
  EXPECT_FALSE(State.Closing);
  QThread::msleep(200);
  EXPECT_FALSE(QFile::exists(Marker()));
}

TEST_F(DoUpdateTest, WithoutAKeyOrAWellFormedSignatureNothingIsDownloadedOrTouched) {
  const QString good = Keys.SignHex(Installer());
  const struct {
    const char* what;
    QString key;
    QString signature;
    QString told;
  } cases[] = {
      {"no signature", Keys.PublicHex(), "", rErrorUpdateSignature()},
      {"short signature", Keys.PublicHex(), good.left(126), rErrorUpdateSignature()},
      {"not hex", Keys.PublicHex(), "zz" + good.mid(2), rErrorUpdateSignature()},
      {"no public key", "", good, rErrorDownloadingUpdate()},
      {"malformed key", Keys.PublicHex().left(63) + "g", good, rErrorDownloadingUpdate()},
  };
  for (const auto& c : cases) {
    TempEnv::WriteFile(SharedName(), "stale");
    Offer(Installer(), c.signature);
    Services.PublicKeyHex = c.key;
    Prompts.Shown.clear();
    Updates().DoUpdate();
    EXPECT_EQ(Prompts.Shown, QStringList{"error|" + ProgramName + "|" + c.told}) << c.what;
    EXPECT_EQ(TempEnv::ReadFile(SharedName()), "stale") << c.what;  // the update cannot go on: left alone
    EXPECT_EQ(Local(), "(none)") << c.what;
  }
  EXPECT_FALSE(Requests().contains("/files/SorvaneSetup"));
  EXPECT_TRUE(Started.isEmpty());
}

TEST_F(DoUpdateTest, AFailedDownloadLeavesNothingAndAnotherUsersFileAloneUnderTheOldName) {
  Offer(Installer(), Keys.SignHex(Installer()));
  HttpRoute moved;
  moved.Status = 302;
  moved.Headers["Location"] = "/files/SorvaneSetup";
  server.Route("/moved", moved);
  server.Route("/gone", 404, "<html><body>Not found</body></html>");
  for (const QString& url :
       {Url("/moved"), Url("/gone"), QString::fromStdString(RefusedUrl("/SorvaneSetup"))}) {
    TempEnv::WriteFile(SharedName(), "somebody else's");
    State.UpdateData.DownloadURL = url;
    Prompts.Shown.clear();
    Updates().DoUpdate();
    EXPECT_EQ(Prompts.Shown, QStringList{DownloadError()}) << url.toStdString();
    EXPECT_EQ(QDir(env.Path("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"SorvaneSetup"})
        << url.toStdString();
    EXPECT_EQ(TempEnv::ReadFile(SharedName()), "somebody else's");
  }
  EXPECT_TRUE(Started.isEmpty());
}

TEST_F(DoUpdateTest, TheFileNameNeverChoosesTheFolder) {
  Offer(Installer(), Keys.SignHex(Installer()));
  State.UpdateData.FileName = "../../home/SorvaneSetup";
  Updates().DoUpdate();
  EXPECT_EQ(Started, QStringList{Local() + "|/update"});
  EXPECT_EQ(StartedArguments(), QList<QByteArray>{"/update"});
  EXPECT_FALSE(QFile::exists(env.Path("home/SorvaneSetup")));

  for (const char* unusable : {"", "..", "setups/"}) {
    State.Closing = false;
    Prompts.Shown.clear();
    State.UpdateData.FileName = unusable;
    Updates().DoUpdate();
    EXPECT_EQ(Prompts.Shown, QStringList{DownloadError()}) << unusable;
  }
  EXPECT_EQ(Requests().count("/files/SorvaneSetup"), 1);
}

TEST_F(DoUpdateTest, AnInstallerThatDoesNotStartStaysAndSorvaneGoesOn) {
  Offer(Installer(), Keys.SignHex(Installer()));
  Services.RunAsAdmin = [](const QString&, const QString&) { return false; };  // consent declined
  Updates().DoUpdate();
  EXPECT_EQ(Prompts.Shown, (QStringList{RunsDownload(), "error|" + ProgramName + "|" + rErrorRunningUpdate()}));
  EXPECT_EQ(TempEnv::ReadFile(Local()), Installer());
  EXPECT_FALSE(State.Closing);
  EXPECT_EQ(Busy, (QList<bool>{true, false, true, false}));
}

// A planted file under the name a download once took in the shared temporary folder changes
// nothing: the download goes into a new folder that only this user can enter.
TEST_F(DoUpdateTest, ThePlantedDownloadNameNeitherBlocksNorReplacesTheUpdate) {
  TempEnv::WriteFile(SharedName(), "#!/bin/sh\ntouch '" + Marker().toUtf8() + ".planted'\n");
  QFile(SharedName()).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  Offer(Installer(), Keys.SignHex(Installer()));
  Updates().DoUpdate();
  ASSERT_NE(Local(), "(none)");
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(QFileInfo(Local()).path()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(StartedArguments(), QList<QByteArray>{"/update"});
  EXPECT_FALSE(QFile::exists(Marker() + ".planted"));
}

// With an installed SorvaneSetup of root's, that program is started and given the file and its
// signature: the download itself never runs as root.
TEST_F(DoUpdateTest, TheInstalledSetupIsStartedWithTheDownloadAndItsSignature) {
  const QString installed = env.Path("opt/Sorvane/SorvaneSetup");
  TempEnv::WriteFile(installed, Installer());
  QFile(installed).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  Services.InstalledSetup = [&] { return installed; };
  const QString signature = Keys.SignHex(Installer());
  Offer(Installer(), signature, "/update --lang ca");
  Updates().DoUpdate();
  EXPECT_EQ(Started, QStringList{installed + "|/update --lang ca \"/package=" + Local() + "\" /signature=" + signature});
  EXPECT_EQ(StartedArguments(),
            (QList<QByteArray>{"/update", "--lang", "ca", ("/package=" + Local()).toUtf8(), ("/signature=" + signature).toUtf8()}));
  EXPECT_EQ(Prompts.Shown, QStringList{"shutdown"});
  EXPECT_FALSE(QFileInfo(Local()).isExecutable());
}
