// The update commands of the main window against a local update server: the questions and
// messages as the user sees them, the busy cursor, and the verified installer started before
// Sorvane ends.
#include "engine/updates.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "app/unitmain.h"
#include "app/updateservices.h"
#include "common/constants.h"
#include "common/texttools.h"
#include "engine/updatelaunch.h"
#include "platform/elevation.h"
#include "platform/executable.h"
#include "support/httpserver.h"
#include "support/tempenv.h"
#include "support/testkeypair.h"
#include "ui_unitmain.h"
#include "widgets/mnemonic.h"
#include "widgets/shutdown.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// What a message box showed, and how it was answered.
struct Box {
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  bool busyCursor = false;
};

// Answers every message box that comes up by clicking the button captioned with the next answer.
class BoxAnswers {
 public:
  explicit BoxAnswers(QStringList answers) : answers(std::move(answers)) {
    QObject::connect(&poll, &QTimer::timeout, [this] { Poll(); });
    poll.start(10);
  }
  QList<Box> seen;

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == last) return;
    last = box;
    Box b{box->windowTitle(), box->text(), box->icon(), {}, QApplication::overrideCursor() != nullptr};
    for (QAbstractButton* button : box->buttons()) b.buttons << WithoutMnemonic(button->text());
    seen << b;
    const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
    for (QAbstractButton* button : box->buttons())
      if (WithoutMnemonic(button->text()) == answer) return button->click();
    box->reject();  // beyond the script: closed, so a fault shows as a failure and not a hang
  }
  QStringList answers;
  QTimer poll;
  QPointer<QMessageBox> last;
};

class UpdateMenuTest : public TempEnvTest {
 protected:
  void SetUp() override {
    Shutdown::ResetForTests();
    saved = MainWindowUpdateServices();
    UpdateServices& s = MainWindowUpdateServices();
    s.DescriptorTimeouts.ConnectSeconds = 2;
    s.DescriptorTimeouts.LowSpeedSeconds = 1;
    s.DescriptorTimeouts.TotalSeconds = 2;
    s.DownloadTimeouts = s.DescriptorTimeouts;
    s.PublicKeyHex = keys.PublicHex();
    // Tests run as root: the installer starts directly, and the cursor at that moment is noted.
    s.RunAsAdmin = [this](const QString& path, const QString& params) {
      cursorAtStart =
          QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
      platform::ElevationMethod direct;
      direct.AlreadyElevated = true;
      return platform::RunAsAdmin(path.toStdString(), params.toStdString(), direct);
    };
    QDir().mkpath(env.Path("cloud"));
  }
  void TearDown() override {
    delete form;
    MainWindowUpdateServices() = saved;
    Shutdown::ResetForTests();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }

  void WriteIni(bool enabled, bool atStartUp, const QString& url) {
    WriteIni(enabled, atStartUp, atStartUp, atStartUp, url);
  }
  void WriteIni(bool enabled, bool autoEnabled, bool autoUpdate, bool autoList, const QString& url) {
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    TempEnv::WriteFile(env.Work() + "/Sorvane.ini",
                       QStringLiteral("[Cloud]\nFolder=%1\n[Misc]\nDevVerWarning=0\n[Update]\nEnabled=%2\n"
                                      "AutoEnabled=%3\nAuto=%4\nAutoList=%5\nURL=%6\nURLList=%7\n")
                           .arg(env.Path("cloud"), b(enabled), b(autoEnabled), b(autoUpdate), b(autoList),
                                url, QString::fromStdString(server.Url("/sorvane/gamelist.cfg")))
                           .toUtf8());
  }
  QString ProgramUrl() const { return QString::fromStdString(server.Url("/sorvane/update.cfg")); }

  // The descriptor offers 0.12.0.0 and a signed installer that records its arguments.
  void OfferNewVersion(const QString& params) {
    const QByteArray installer =
        QStringLiteral("#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > '%1.tmp' && mv '%1.tmp' '%1'\n")
            .arg(Marker())
            .toUtf8();
    TempEnv::WriteFile(env.Path("server/SorvaneSetup"), installer);
    HttpRoute file;
    file.File = "SorvaneSetup";
    server.Route("/files/SorvaneSetup", file);
    server.Route("/sorvane/update.cfg", 200,
                 ("SERVER_VERSION=0.12.0.0\r\nFILE_NAME=SorvaneSetup\r\nPARAMETERS=" + params +
                  "\r\nDOWNLOAD_URL=" + QString::fromStdString(server.Url("/files/SorvaneSetup")) +
                  "\r\nSIGNATURE=" + keys.SignHex(installer) + "\r\n")
                     .toStdString());
  }
  QString Marker() const { return env.Path("marker"); }
  QList<QByteArray> StartedArguments() const {
    for (int i = 0; i < 1200 && !QFile::exists(Marker()); ++i) QThread::msleep(25);
    if (!QFile::exists(Marker())) return {"(not started)"};
    QList<QByteArray> args = TempEnv::ReadFile(Marker()).split('\0');
    args.removeLast();
    return args;
  }
  QStringList Requests() const {
    QStringList out;
    for (const auto& r : server.Requests()) out << QString::fromStdString(r);
    return out;
  }

  TFormMain* Start() {
    form = new TFormMain({"/IgnoreBadExePath"});
    return form;
  }
  Ui::TFormMain& ui() { return *form->form(); }

  static bool MakeServerRoot(TempEnv& e) { return QDir().mkpath(e.Path("server")); }
  bool serverRootMade = MakeServerRoot(env);
  TestHttpServer server{env.Path("server").toStdString()};
  KeyPair keys;
  UpdateServices saved;
  Qt::CursorShape cursorAtStart = Qt::BlankCursor;
  QPointer<TFormMain> form;
};

}  // namespace

TEST_F(UpdateMenuTest, YesToANewerVersionStartsTheVerifiedInstallerAndSorvaneEnds) {
  OfferNewVersion(R"(/update "--lang" ca)");
  WriteIni(true, false, ProgramUrl());
  Start();
  BoxAnswers answers({rsYes(), "Aceptar"});
  ui().MenuItemSearchUpgrades->trigger();

  // Without an installed SorvaneSetup the download itself runs, and Sorvane says so first.
  ASSERT_EQ(answers.seen.size(), 2);
  EXPECT_EQ(answers.seen[1].text, rsUpdateRunsDownloadedInstaller());
  EXPECT_EQ(answers.seen[1].icon, QMessageBox::Information);
  EXPECT_EQ(answers.seen[0].caption, "Actualización");
  EXPECT_EQ(answers.seen[0].text,
            "Hay disponible una nueva versión de la aplicación.\n¿Quieres efectuar la actualización?");
  EXPECT_EQ(answers.seen[0].icon, QMessageBox::Question);
  EXPECT_EQ(answers.seen[0].buttons, (QStringList{"Sí", "No"}));
  EXPECT_EQ(StartedArguments(), (QList<QByteArray>{"/update", "--lang", "ca"}));
  EXPECT_EQ(cursorAtStart, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(form->State.Closing);
  EXPECT_TRUE(Shutdown::Pending());
}

TEST_F(UpdateMenuTest, TheProgramCommandAnswersEveryOutcome) {
  const struct {
    const char* name;
    std::function<void()> serve;
    QString url;
    QString caption, text;
    QMessageBox::Icon icon;
  } cases[] = {
      {"same version", [&] { server.Route("/sorvane/update.cfg", 200, "SERVER_VERSION=0.11.3.0"); },
       ProgramUrl(), "Actualización", "No hay disponible ninguna versión más nueva de la aplicación.",
       QMessageBox::Information},
      {"older version", [&] { server.Route("/sorvane/update.cfg", 200, "SERVER_VERSION=0.10.0.0"); },
       ProgramUrl(), "Actualización", "La versión de actualización es más antigua que la actual.",
       QMessageBox::Information},
      {"unreachable", [] {}, QString::fromStdString(RefusedUrl("/sorvane/update.cfg")), "Actualización",
       "El intento de comprobar actualizaciones no ha podido completarse.\nInténtalo más adelante.",
       QMessageBox::Critical},
      {"error page", [&] { server.Route("/sorvane/update.cfg", 500, "<html><body>Error</body></html>"); },
       ProgramUrl(), "Actualización",
       "El intento de comprobar actualizaciones no ha podido completarse.\nInténtalo más adelante.",
       QMessageBox::Critical},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.serve();
    WriteIni(true, false, c.url);
    Start();
    BoxAnswers answers({"Aceptar"});
    ui().MenuItemSearchUpgrades->trigger();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].caption, c.caption);
    EXPECT_EQ(answers.seen[0].text, c.text);
    EXPECT_EQ(answers.seen[0].icon, c.icon);
    EXPECT_EQ(answers.seen[0].buttons, QStringList{"Aceptar"});
    EXPECT_FALSE(Shutdown::Pending());
    delete form;
  }
}

TEST_F(UpdateMenuTest, APackagedCopyIsOnlyToldOfTheNewVersionFromTheMenuAndAtStartUp) {
  // dpkg's records below the test's system root name this very program.
  env.SetEnv("SORVANE_SYSTEM_ROOT", env.Path("sys"));
  TempEnv::WriteFile(env.Path("sys/var/lib/dpkg/info/sorvane.list"),
                     "/.\n/opt\n" + QByteArray::fromStdString(platform::ExecutablePath()) + "\n");
  OfferNewVersion("/update");
  const QString told =
      "Hay disponible una nueva versión de la aplicación.\nEsta copia se instaló con el gestor de paquetes "
      "del sistema (paquete \"sorvane\"), y se actualiza a través de él.";
  for (const bool atStartUp : {false, true}) {
    SCOPED_TRACE(atStartUp ? "at start-up" : "from the menu");
    QFile::remove(env.Path("server/requests.log"));
    WriteIni(true, atStartUp, ProgramUrl());
    BoxAnswers answers({"Aceptar"});
    Start();
    if (!atStartUp) ui().MenuItemSearchUpgrades->trigger();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].caption, "Actualización");
    EXPECT_EQ(answers.seen[0].text, told);
    EXPECT_EQ(answers.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(answers.seen[0].buttons, QStringList{"Aceptar"});
    EXPECT_FALSE(Requests().contains("/files/SorvaneSetup"));
    EXPECT_FALSE(QFile::exists(env.Path("tmp/SorvaneSetup")));
    EXPECT_FALSE(QFile::exists(Marker()));
    EXPECT_FALSE(Shutdown::Pending());
    delete form;
  }
}

TEST_F(UpdateMenuTest, NoToANewerVersionDownloadsNothing) {
  OfferNewVersion("/update");
  WriteIni(true, false, ProgramUrl());
  Start();
  BoxAnswers answers({rsNo()});
  ui().MenuItemSearchUpgrades->trigger();
  EXPECT_EQ(answers.seen.size(), 1);
  EXPECT_EQ(Requests(), QStringList{"/sorvane/update.cfg"});
  EXPECT_FALSE(Shutdown::Pending());
}

TEST_F(UpdateMenuTest, AFailedDownloadIsShownWithTheNormalCursor) {
  OfferNewVersion("/update");
  server.Route("/files/SorvaneSetup", 404, "<html><body>Not found</body></html>");
  WriteIni(true, false, ProgramUrl());
  Start();
  BoxAnswers answers({rsYes(), "Aceptar"});
  ui().MenuItemSearchUpgrades->trigger();
  ASSERT_EQ(answers.seen.size(), 2);
  EXPECT_EQ(answers.seen[1].caption, "Sorvane");
  EXPECT_EQ(answers.seen[1].text,
            "Ha ocurrido un error al descargar el archivo de actualización.\n"
            "Vuelve a intentarlo más tarde o consulta la página web de soporte.");
  EXPECT_EQ(answers.seen[1].icon, QMessageBox::Critical);
  EXPECT_FALSE(answers.seen[1].busyCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(QFile::exists(env.Path("tmp/SorvaneSetup")));
  EXPECT_FALSE(Shutdown::Pending());
}

TEST_F(UpdateMenuTest, TheTemplateCommandShowsNothing) {
  server.Route("/sorvane/gamelist.cfg", 200, "SERVER_VERSION=0.0.0.1");
  WriteIni(true, false, ProgramUrl());
  Start();
  BoxAnswers answers({});
  ui().MenuItemUpgradeTemplates->trigger();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 100) QCoreApplication::processEvents();
  EXPECT_TRUE(answers.seen.isEmpty());
  EXPECT_EQ(Requests(), QStringList{"/sorvane/gamelist.cfg"});
}

TEST_F(UpdateMenuTest, WithUpdatesDisabledBothCommandsOnlySaySo) {
  OfferNewVersion("/update");
  WriteIni(false, true, ProgramUrl());
  Start();
  BoxAnswers answers({"Aceptar", "Aceptar"});
  ui().MenuItemSearchUpgrades->trigger();
  ui().MenuItemUpgradeTemplates->trigger();
  ASSERT_EQ(answers.seen.size(), 2);
  for (const Box& b : answers.seen) {
    EXPECT_EQ(b.caption, "Sorvane");
    EXPECT_EQ(b.text,
              "Las actualizaciones han sido desactivadas en esta versión.\n"
              "Consulta la página web del programa para más información.");
    EXPECT_EQ(b.icon, QMessageBox::Information);
  }
  EXPECT_TRUE(Requests().isEmpty());  // neither at start-up nor from the menu
}

TEST_F(UpdateMenuTest, AtStartUpOnlyANewerProgramAsks) {
  OfferNewVersion("/update");
  server.Route("/sorvane/gamelist.cfg", 200, "SERVER_VERSION=0.0.0.1");
  WriteIni(true, true, ProgramUrl());
  BoxAnswers answers({rsNo()});
  Start();
  ASSERT_EQ(answers.seen.size(), 1);
  EXPECT_EQ(answers.seen[0].text,
            "Hay disponible una nueva versión de la aplicación.\n¿Quieres efectuar la actualización?");
  EXPECT_EQ(Requests(), (QStringList{"/sorvane/update.cfg", "/sorvane/gamelist.cfg"}));
  EXPECT_EQ(form->State.UpdateAvailable, 1);  // the template check's result, stored last
  EXPECT_FALSE(Shutdown::Pending());
}

TEST_F(UpdateMenuTest, AtStartUpEachCheckRunsOnlyWithAllItsSwitches) {
  server.Route("/sorvane/update.cfg", 200, "SERVER_VERSION=0.11.3.0");
  server.Route("/sorvane/gamelist.cfg", 200, "SERVER_VERSION=0.0.0.1");
  const struct {
    bool enabled, autoEnabled, autoUpdate, autoList;
    QStringList requests;
  } cases[] = {{true, true, true, true, {"/sorvane/update.cfg", "/sorvane/gamelist.cfg"}},
               {true, true, false, true, {"/sorvane/gamelist.cfg"}},
               {true, true, true, false, {"/sorvane/update.cfg"}},
               {true, false, true, true, {}},
               {false, true, true, true, {}}};
  for (const auto& c : cases) {
    QFile::remove(env.Path("server/requests.log"));
    WriteIni(c.enabled, c.autoEnabled, c.autoUpdate, c.autoList, ProgramUrl());
    BoxAnswers answers({});
    Start();
    EXPECT_EQ(Requests(), c.requests);
    EXPECT_TRUE(answers.seen.isEmpty());  // neither the same program nor a newer list asks
    delete form;
  }
}
