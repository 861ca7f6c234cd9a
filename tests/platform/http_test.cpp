#include "platform/http.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/httpserver.h"
#include "support/tempenv.h"

using platform::DownloadFile;
using platform::DownloadResult;
using platform::HttpGet;

namespace {

// Short enough that a stalled server costs the test a second or two.
platform::HttpTimeouts Impatient() {
  platform::HttpTimeouts t;
  t.ConnectSeconds = 2;
  t.LowSpeedBytes = 1;
  t.LowSpeedSeconds = 1;
  t.TotalSeconds = 2;
  return t;
}

class HttpTest : public TempEnvTest {
 protected:
  HttpTest() { QDir().mkpath(env.Path("server")); }
  TestHttpServer server{env.Path("server").toStdString()};
};

}  // namespace

TEST_F(HttpTest, AnyResponseArrivesWithItsStatusAndBodyAndRedirectionsAreNotFollowed) {
  HttpRoute redirect;
  redirect.Status = 302;
  redirect.Body = "moved";
  redirect.Headers["Location"] = "/target";
  server.Route("/redirect", redirect);
  server.Route("/target", 200, "SERVER_VERSION=9.9.9.9\n");
  server.Route("/update.cfg", 200, "SERVER_VERSION=0.12.0.0\r\nFILE_NAME=a\n");
  server.Route("/error", 500, "<html><body>Internal error</body></html>");
  server.Route("/empty", 200, "");

  struct Case {
    const char* path;
    long status;
    const char* body;
  } cases[] = {{"/update.cfg", 200, "SERVER_VERSION=0.12.0.0\r\nFILE_NAME=a\n"},
               {"/error", 500, "<html><body>Internal error</body></html>"},
               {"/missing", 404, "<html><body>Not found</body></html>"},
               {"/redirect", 302, "moved"},
               {"/empty", 200, ""}};
  for (const Case& c : cases) {
    const platform::HttpResponse r = HttpGet(server.Url(c.path));
    EXPECT_TRUE(r.Received) << c.path;
    EXPECT_EQ(r.Status, c.status) << c.path;
    EXPECT_EQ(r.Body, c.body) << c.path;
  }
  for (const std::string& p : server.Requests()) EXPECT_NE(p, "/target");
}

TEST_F(HttpTest, NoResponseWhenRefusedStalledOrOversized) {
  HttpRoute slow;
  slow.Delay = 5;
  slow.Body = "SERVER_VERSION=1.0.0.0";
  server.Route("/slow", slow);
  TempEnv::WriteFile(env.Path("server/big"), QByteArray(platform::MaxTextBody + 1, 'x'));
  HttpRoute big;
  big.File = "big";
  server.Route("/big", big);

  for (const std::string& url : {RefusedUrl("/update.cfg"), server.Url("/slow"), server.Url("/big")}) {
    const platform::HttpResponse r = HttpGet(url, Impatient());
    EXPECT_FALSE(r.Received) << url;
    EXPECT_TRUE(r.Body.empty()) << url;
  }
}

TEST_F(HttpTest, OtherProtocolsThanHttpAreRefused) {
  TempEnv::WriteFile(env.Path("secret"), "SERVER_VERSION=1.0.0.0");
  EXPECT_FALSE(HttpGet("file://" + env.Path("secret").toStdString()).Received);
  EXPECT_EQ(DownloadFile("file://" + env.Path("secret").toStdString(), env.Path("copy").toStdString()),
            DownloadResult::TransferFailed);
  EXPECT_FALSE(QFile::exists(env.Path("copy")));
}

TEST_F(HttpTest, DownloadWritesTheBodyByteForByteReplacingTheOldFile) {
  QByteArray bytes;
  for (int i = 0; i < 3 * 256; ++i) bytes.append(static_cast<char>(i % 256));  // NUL, CR, LF, 0xFF...
  TempEnv::WriteFile(env.Path("server/setup.bin"), bytes);
  HttpRoute file;
  file.File = "setup.bin";
  server.Route("/setup.bin", file);
  server.Route("/empty", 200, "");

  const QString dest = env.Path("tmp/SorvaneSetup");
  TempEnv::WriteFile(dest, "old installer");
  ASSERT_EQ(DownloadFile(server.Url("/setup.bin"), dest.toStdString()), DownloadResult::Ok);
  EXPECT_EQ(TempEnv::ReadFile(dest), bytes);

  // An empty answer is a file too: the old one is replaced by an empty one.
  ASSERT_EQ(DownloadFile(server.Url("/empty"), dest.toStdString()), DownloadResult::Ok);
  EXPECT_EQ(TempEnv::ReadFile(dest), QByteArray());
  EXPECT_EQ(QDir(env.Path("tmp")).entryList(QDir::Files | QDir::Hidden), QStringList{"SorvaneSetup"});
}

TEST_F(HttpTest, AFailedDownloadLeavesTheDestinationUntouchedAndNothingBeside) {
  HttpRoute redirect;
  redirect.Status = 301;
  redirect.Headers["Location"] = "/setup.bin";
  server.Route("/moved", redirect);
  server.Route("/error", 503, "<html><body>Busy</body></html>");
  TempEnv::WriteFile(env.Path("server/setup.bin"), QByteArray(4096, 'S'));
  HttpRoute cut;
  cut.File = "setup.bin";
  cut.Cut = 1000;
  server.Route("/cut", cut);
  HttpRoute slow;
  slow.Delay = 5;
  server.Route("/slow", slow);

  const QString dest = env.Path("tmp/SorvaneSetup");
  for (const std::string& url : {server.Url("/moved"), server.Url("/error"), server.Url("/missing"),
                                 server.Url("/cut"), server.Url("/slow"), RefusedUrl("/setup.bin")}) {
    TempEnv::WriteFile(dest, "old installer");
    EXPECT_EQ(DownloadFile(url, dest.toStdString(), Impatient()), DownloadResult::TransferFailed) << url;
    EXPECT_EQ(TempEnv::ReadFile(dest), QByteArray("old installer")) << url;
    EXPECT_EQ(QDir(env.Path("tmp")).entryList(QDir::Files | QDir::Hidden), QStringList{"SorvaneSetup"})
        << url;
  }
  // Without an old file, a failure leaves no file at all.
  QFile::remove(dest);
  EXPECT_EQ(DownloadFile(server.Url("/error"), dest.toStdString()), DownloadResult::TransferFailed);
  EXPECT_FALSE(QFile::exists(dest));
}

TEST_F(HttpTest, ADestinationThatCannotBeWrittenIsAWriteFailure) {
  server.Route("/setup.bin", 200, "installer");
  EXPECT_EQ(DownloadFile(server.Url("/setup.bin"), env.Path("no/such/folder/setup").toStdString()),
            DownloadResult::WriteFailed);
  QDir().mkpath(env.Path("tmp/adir"));
  EXPECT_EQ(DownloadFile(server.Url("/setup.bin"), env.Path("tmp/adir").toStdString()),
            DownloadResult::WriteFailed);
  EXPECT_EQ(QDir(env.Path("tmp")).entryList(QDir::Files | QDir::Hidden), QStringList());
}
