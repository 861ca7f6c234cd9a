#include <gtest/gtest.h>

#include "common/constants.h"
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
  QString Local() const { return env.Path("tmp/SorvaneSetup"); }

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
  Offer(Installer(), Keys.SignHex(Installer()), R"(/update "C:\Program Files\Sorvane" /x=1)");
  Updates().DoUpdate();

  EXPECT_EQ(Started, QStringList{Local() + R"(|/update "C:\Program Files\Sorvane" /x=1)"});
  EXPECT_EQ(StartedArguments(), (QList<QByteArray>{"/update", R"(C:\Program Files\Sorvane)", "/x=1"}));
  EXPECT_EQ(Prompts.Shown, QStringList{"shutdown"});
  EXPECT_TRUE(State.Closing);
  EXPECT_EQ(Busy, (QList<bool>{true, false}));
}

TEST_F(DoUpdateTest, YesToTheQuestionUpdatesAndEmptyParametersGiveNoArguments) {
  Offer(Installer(), Keys.SignHex(Installer()), "");
  State.UpdateAvailable = 1;
  Prompts.Answers = {true};
  Updates().AskToUpdate();
  EXPECT_EQ(StartedArguments(), QList<QByteArray>());
  EXPECT_EQ(Prompts.Shown, (QStringList{"ask|" + rsUpdate() + "|" + rsUpdateNewVersion(), "shutdown"}));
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
  };
  for (const auto& c : cases) {
    Offer(c.served, c.signature);
    Prompts.Shown.clear();
    Busy.clear();
    Updates().DoUpdate();
    EXPECT_EQ(Prompts.Shown, QStringList{DownloadError()}) << c.what;
    EXPECT_FALSE(QFile::exists(Local())) << c.what;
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
  } cases[] = {
      {"no signature", Keys.PublicHex(), ""},
      {"short signature", Keys.PublicHex(), good.left(126)},
      {"not hex", Keys.PublicHex(), "zz" + good.mid(2)},
      {"no public key", "", good},
      {"malformed key", Keys.PublicHex().left(63) + "g", good},
  };
  for (const auto& c : cases) {
    TempEnv::WriteFile(Local(), "stale");
    Offer(Installer(), c.signature);
    Services.PublicKeyHex = c.key;
    Prompts.Shown.clear();
    Updates().DoUpdate();
    EXPECT_EQ(Prompts.Shown, QStringList{DownloadError()}) << c.what;
    EXPECT_EQ(TempEnv::ReadFile(Local()), "stale") << c.what;  // the update cannot go on: left alone
  }
  EXPECT_FALSE(Requests().contains("/files/SorvaneSetup"));
  EXPECT_TRUE(Started.isEmpty());
}

TEST_F(DoUpdateTest, AFailedDownloadRemovesTheStaleFileAndWritesNothing) {
  Offer(Installer(), Keys.SignHex(Installer()));
  HttpRoute moved;
  moved.Status = 302;
  moved.Headers["Location"] = "/files/SorvaneSetup";
  server.Route("/moved", moved);
  server.Route("/gone", 404, "<html><body>Not found</body></html>");
  for (const QString& url :
       {Url("/moved"), Url("/gone"), QString::fromStdString(RefusedUrl("/SorvaneSetup"))}) {
    TempEnv::WriteFile(Local(), "stale");
    State.UpdateData.DownloadURL = url;
    Prompts.Shown.clear();
    Updates().DoUpdate();
    EXPECT_EQ(Prompts.Shown, QStringList{DownloadError()}) << url.toStdString();
    EXPECT_EQ(QDir(env.Path("tmp")).entryList(QDir::Files | QDir::Hidden), QStringList())
        << url.toStdString();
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
  EXPECT_EQ(Prompts.Shown, QStringList{"error|" + ProgramName + "|" + rErrorRunningUpdate()});
  EXPECT_EQ(TempEnv::ReadFile(Local()), Installer());
  EXPECT_FALSE(State.Closing);
  EXPECT_EQ(Busy, (QList<bool>{true, false}));
}
