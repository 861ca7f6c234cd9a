// The main window runs the save engine with its real timers: a game that runs as a real process is
// packed into the cloud folder within one poll of its exit, and a second instance that shares the
// cloud folder offers the restore at start-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>

#include "app/traymenu.h"
#include "app/unitmain.h"
#include "common/archivename.h"
#include "common/inifile.h"
#include "engine/cloudsweep.h"
#include "engine/longjob.h"
#include "support/eventloop.h"
#include "support/fakegame.h"
#include "support/modalanswer.h"
#include "support/tempenv.h"
#include "ui_unitmain.h"
#include "widgets/guardedapplication.h"
#include "widgets/shutdown.h"
#include "widgets/statetimer.h"

namespace {
class EngineWindowTest : public TempEnvTest {
 protected:
  void SetUp() override {
    Shutdown::ResetForTests();
    TFormMain::TrayHostAvailable = [] { return true; };
    GuardedApplication::SetErrorReporter([this](const QString& text) { errors << text; });
    QDir().mkpath(cloud);
  }
  void TearDown() override {
    delete form;
    GuardedApplication::SetErrorReporter({});
    Shutdown::ResetForTests();
    TFormMain::TrayHostAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  }

  // One computer: settings in its current folder, the game list in its configuration folder.
  void SetUpComputer(const QString& work, const QString& configHome, const QString& saveFolder) {
    env.SetEnv("XDG_CONFIG_HOME", configHome);
    QDir().mkpath(work);
    QDir::setCurrent(work);
    TempEnv::WriteFile(work + "/Sorvane.ini",
                       QStringLiteral("[Cloud]\nFolder=%1\n[Misc]\nDevVerWarning=0\n").arg(cloud).toUtf8());
    TempEnv::WriteFile(configHome + "/Sorvane/SorvaneList.ini",
                       QStringLiteral("[Main]\nGameCount=1\n[g0]\nName=Fake Game\nProcess=%1\nSaveFolder=%2\n"
                                      "Enabled=1\n")
                           .arg(exe, saveFolder)
                           .toUtf8());
  }
  QString RunningText() { return form->form()->LabeledEditGameRunning->text(); }

  // A computer of its own for each case of a table, beside an emptied cloud folder; its home.
  QString NextComputer(int& n) {
    const QString home = env.Path(QStringLiteral("pc%1").arg(n++));
    QDir(cloud).removeRecursively();
    QDir().mkpath(cloud);
    SetUpComputer(home + "/work", home + "/config", home + "/saves");
    return home;
  }

  QString cloud = env.Path("cloud");
  QString exe = FakeGame::UniqueExeName("fakegame");
  QPointer<TFormMain> form;
  QStringList errors;
};
}  // namespace

TEST_F(EngineWindowTest, AnEndedGameIsPackedWithinOnePollAndASecondInstanceOffersIt) {
  const QString saveA = env.Path("a/saves"), saveB = env.Path("b/saves");
  TempEnv::WriteFile(saveA + "/slot1.sav", "level 7");
  TempEnv::WriteFile(saveA + "/profiles/hero.sav", "hero");
  TempEnv::WriteFile(saveB + "/old.sav", "B's stale save");

  SetUpComputer(env.Path("a/work"), env.Path("a/config"), saveA);
  {
    FakeGame game(env.Path("bin"), exe);
    form = new TFormMain({"/IgnoreBadExePath"});
    form->TimerProcesses->SetInterval(200);  // the real timer and handler, ticking faster
    ASSERT_TRUE(WaitFor([&] { return RunningText() == "\"Fake Game\""; }));
    EXPECT_EQ(form->form()->LabeledEditStatus->text(), "A la espera");
    game.Stop();
  }
  ASSERT_TRUE(WaitFor([&] { return RunningText() == "Ninguno"; }));  // at the next poll
  const QStringList archives = ListCloudArchives(cloud);
  ASSERT_EQ(archives.size(), 1);
  const auto read = ReadBackupFileName(archives[0]);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->NamePart, exe);
  EXPECT_DOUBLE_EQ(read->DateTime, form->State.GameList[0].LastSave);
  EXPECT_EQ(QProcess::execute("unzip", {"-tqq", cloud + u'/' + archives[0]}), 0);
  delete form;

  // The second computer starts, sweeps, asks once: its own stale save never went to the cloud, so
  // it is asked which save to go on with; taking the other's first sets its own aside as an archive.
  SetUpComputer(env.Path("b/work"), env.Path("b/config"), saveB);
  QString question;
  AnswerNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    question = box ? box->windowTitle() + " | " + box->text() : "not a message box";
    ClickButton(w, "Tomar la partida del otro ordenador");
  });
  form = new TFormMain({"/IgnoreBadExePath"});
  EXPECT_TRUE(question.startsWith("Partidas separadas | Las partidas guardadas de \"Fake Game\""))
      << question.toStdString();
  EXPECT_EQ(TempEnv::ReadFile(saveB + "/slot1.sav"), "level 7");
  EXPECT_EQ(TempEnv::ReadFile(saveB + "/profiles/hero.sav"), "hero");
  EXPECT_FALSE(QFileInfo::exists(saveB + "/old.sav"));
  EXPECT_EQ(ListCloudArchives(cloud).size(), 2);  // B's stale save, set aside
  // The set-aside backup was made here after the archive's minute; LastSave never moves back.
  EXPECT_GE(form->State.GameList[0].LastSave, read->DateTime);

  // The sweep timer goes on without asking again.
  bool askedAgain = false;
  QTimer* watch = AnswerNextModal([&](QWidget* w) {
    askedAgain = true;
    ClickButton(w, "No");
  });
  form->TimerCloud->SetInterval(50);
  WaitFor([&] { return askedAgain; }, 500);
  EXPECT_FALSE(askedAgain);
  delete watch;
}

TEST_F(EngineWindowTest, AGameThatEndsWhileStoppedIsBackedUpAtTheFirstPollAfterTheRestart) {
  SetUpComputer(env.Work(), env.ConfigHome(), env.Path("saves"));
  TempEnv::WriteFile(env.Path("saves/slot1.sav"), "x");
  FakeGame game(env.Path("bin"), exe);
  form = new TFormMain({"/IgnoreBadExePath"});
  form->TimerProcesses->SetInterval(100);
  ASSERT_TRUE(WaitFor([&] { return RunningText() == "\"Fake Game\""; }));

  form->MenuItemStopClick();
  EXPECT_EQ(form->form()->LabeledEditStatus->text(), "Detenido");
  game.Stop();
  WaitFor([] { return false; }, 400);  // four poll intervals with the monitor stopped
  EXPECT_TRUE(ListCloudArchives(cloud).isEmpty());
  EXPECT_EQ(RunningText(), "\"Fake Game\"");  // the marks and the display stay

  form->MenuItemStartClick();
  EXPECT_EQ(form->form()->LabeledEditStatus->text(), "A la espera");
  EXPECT_TRUE(WaitFor([&] { return ListCloudArchives(cloud).size() == 1; }));
  EXPECT_EQ(RunningText(), "Ninguno");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(EngineWindowTest, AFailedBackupReachesTheErrorBoxAndThePollGoesOn) {
  SetUpComputer(env.Work(), env.ConfigHome(), env.Path("saves"));
  FakeGame game(env.Path("bin"), exe);
  form = new TFormMain({"/IgnoreBadExePath"});
  form->TimerProcesses->SetInterval(100);
  ASSERT_TRUE(WaitFor([&] { return RunningText() == "\"Fake Game\""; }));

  QDir(cloud).removeRecursively();  // the sync client's folder went away
  game.Stop();
  ASSERT_TRUE(WaitFor([&] { return !errors.isEmpty(); }));
  EXPECT_DOUBLE_EQ(form->State.GameList[0].LastSave, 0.0);
  EXPECT_TRUE(form->TimerProcesses->Enabled());
  EXPECT_EQ(form->form()->LabeledEditStatus->text(), "A la espera");
  EXPECT_EQ(errors.size(), 1);
  EXPECT_TRUE(WaitFor([&] { return RunningText() == "Ninguno"; }));  // the next poll refreshed the display
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(errors.size(), 1);  // not retried at every poll
}

TEST_F(EngineWindowTest, AFailedStartUpStepIsShownAndTheStartUpStillReachesARunningEngine) {
  const struct {
    const char* name;
    QString answer;
    std::function<void(const QString& ini)> arrange;
  } cases[] = {
      // A whole archive whose stored data no longer matches its checksum: found out only by
      // extracting it.
      {"a restore that fails after Sí", "Sí",
       [&](const QString&) {
         const QString archive = cloud + u'/' + BackupFileName(exe, EncodeDateTime({2024, 1, 15, 12, 30}));
         TempEnv::WriteFile(env.Path("spoilt/slot.sav"), "level 7 of the saved game");
         ASSERT_EQ(QProcess::execute("zip", {"-0jq", archive, env.Path("spoilt/slot.sav")}), 0);
         QByteArray bytes = TempEnv::ReadFile(archive);
         bytes.replace("level 7", "level 9");
         TempEnv::WriteFile(archive, bytes);
       }},
      // A settings file too large to be read whole refuses to be written back, as a read-only
      // folder would (which root, running the tests, can always write to).
      {"a settings save that fails", "No volver a mostrar",
       [](const QString& ini) {
         QByteArray text = TempEnv::ReadFile(ini).replace("DevVerWarning=0", "DevVerWarning=1");
         TempEnv::WriteFile(ini, text + "[Notes]\n; " + QByteArray(TIniFile::kMaxFileSize, 'x') + "\n");
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString home = NextComputer(n);
    c.arrange(home + "/work/Sorvane.ini");
    errors.clear();
    bool answered = false, faded = false;
    const bool restore = c.answer == "Sí";
    QString shown;  // a failed restore is shown by the sweep itself, naming the archive
    AnswerNextModal([&](QWidget* w) {
      answered = ClickButton(w, c.answer);
      if (restore)
        AnswerNextModal([&](QWidget* box) {
          if (auto* b = qobject_cast<QMessageBox*>(box)) shown = b->text();
          ClickButton(box, "Aceptar");
        });
    });
    form = new TFormMain({"/IgnoreBadExePath"}, [&] { faded = true; });

    EXPECT_TRUE(answered);
    if (restore) {
      EXPECT_TRUE(shown.contains(BackupFileName(exe, EncodeDateTime({2024, 1, 15, 12, 30})))) << shown.toStdString();
      EXPECT_EQ(errors.size(), 0) << errors.join("; ").toStdString();
    } else {
      EXPECT_EQ(errors.size(), 1) << errors.join("; ").toStdString();
    }
    EXPECT_TRUE(form->TimerProcesses->Enabled());
    EXPECT_TRUE(form->TimerCloud->Enabled());
    EXPECT_EQ(form->State.GameList.size(), 1);
    EXPECT_EQ(form->form()->LabeledEditStatus->text(), "A la espera");
    EXPECT_FALSE(form->form()->MenuItemStart->isEnabled());
    EXPECT_TRUE(form->form()->MenuItemStop->isEnabled());
    EXPECT_EQ(RunningText(), "Ninguno");
    EXPECT_TRUE(faded);
    EXPECT_FALSE(Shutdown::Pending());
    delete form;
  }
}

namespace {
// Holds every backup or restore on its worker thread until released; a hold that nobody releases
// ends after a while, so that a window that stopped handling events fails the test instead of
// hanging it.
class HeldJobs {
 public:
  HeldJobs() {
    SetLongJobGateForTesting([this] {
      QElapsedTimer clock;
      clock.start();
      while (!released.load() && clock.elapsed() < 30000) QThread::msleep(5);
    });
  }
  ~HeldJobs() { SetLongJobGateForTesting({}); }
  std::atomic<bool> released{false};
};
}  // namespace

TEST_F(EngineWindowTest, TheWindowGoesOnDuringABackupAndAnEndAskedMeanwhileWaitsForIt) {
  const struct {
    const char* name;
    std::function<void(TFormMain*)> end;
  } cases[] = {
      {"Salir", [](TFormMain* f) { f->form()->MenuItemExit->trigger(); }},
      {"the window's close button", [](TFormMain* f) { f->close(); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString home = NextComputer(n);
    TempEnv::WriteFile(home + "/saves/world.sav", QByteArray(4 << 20, 'w'));
    Shutdown::ResetForTests();
    errors.clear();

    HeldJobs jobs;
    FakeGame game(env.Path("bin"), exe);
    form = new TFormMain({"/IgnoreBadExePath"});
    form->show();
    form->TimerProcesses->SetInterval(50);
    form->TimerCloud->SetInterval(50);
    ASSERT_TRUE(WaitFor([&] { return RunningText() == "\"Fake Game\""; }));

    // A timer of the test's own, firing while the backup holds: it sees the job's status, the
    // sweep's timer ticks without starting a second job, and it asks for the end.
    int ticksDuringJob = 0, sweepsDuringJob = 0;
    QString status, tip, closingStatus, archivesDuringJob;
    TTrayState trayDuringJob = TTrayState::Stopped;
    // The poll's own timer waits for its handler to return; the sweep's ticks on and returns.
    QObject::connect(form->TimerCloud, &StateTimer::timeout, [&] { sweepsDuringJob += form->State.Working; });
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!form || !form->State.Working) return;
      if (++ticksDuringJob == 1) {
        status = form->form()->LabeledEditStatus->text();
        tip = form->TrayIcon->toolTip();
        trayDuringJob = form->Tray->ShownState();
      }
      if (sweepsDuringJob < 3) return;
      if (closingStatus.isEmpty()) {
        c.end(form);
        closingStatus = form->form()->LabeledEditStatus->text();
        archivesDuringJob = QDir(cloud).entryList(QDir::Files | QDir::Hidden).join(',');
        jobs.released = true;
      }
    });
    probe.start();
    game.Stop();
    EXPECT_TRUE(LoopEndsByItself(20000));
    probe.stop();

    EXPECT_GE(ticksDuringJob, 3);
    EXPECT_EQ(status, "Guardando en la carpeta de la nube (0 %)");
    EXPECT_EQ(tip.section(u'\n', 1, 1), status);  // program, status, last backup
    EXPECT_EQ(trayDuringJob, TTrayState::BackingUp);
    EXPECT_EQ(closingStatus.left(46), "Guardando en la carpeta de la nube (0 %). Sorv");
    EXPECT_TRUE(closingStatus.endsWith("Sorvane se cerrará cuando termine.")) << closingStatus.toStdString();
    EXPECT_FALSE(archivesDuringJob.contains(".zip,") || archivesDuringJob.endsWith(".zip"))
        << archivesDuringJob.toStdString();
    ASSERT_FALSE(form.isNull());  // the window outlived the job that ran inside its handler
    // The job ended as it would have: one whole archive, nothing partial, LastSave recorded.
    const QStringList files = QDir(cloud).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1) << files.join(',').toStdString();
    EXPECT_EQ(QProcess::execute("unzip", {"-tqq", cloud + u'/' + files[0]}), 0);
    EXPECT_GT(form->State.GameList[0].LastSave, 0.0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    delete form;
  }
}

TEST_F(EngineWindowTest, AJobStaysInViewOverStatusChangesAndTheStatusComesBackAfterIt) {
  SetUpComputer(env.Work(), env.ConfigHome(), env.Path("saves"));
  form = new TFormMain({"/IgnoreBadExePath"});
  EXPECT_EQ(form->form()->LabeledEditStatus->text(), "A la espera");
  form->ShowJob(sRestoring, 42);
  EXPECT_EQ(form->form()->LabeledEditStatus->text(), "Recuperando de la carpeta de la nube (42 %)");
  EXPECT_EQ(form->form()->ImageStatus->accessibleName(), form->form()->LabeledEditStatus->text());
  form->MenuItemStopClick();  // the job stays in view; the commands follow the timer
  EXPECT_EQ(form->form()->LabeledEditStatus->text(), "Recuperando de la carpeta de la nube (42 %)");
  EXPECT_TRUE(form->form()->MenuItemStart->isEnabled());
  form->ShowJob(sRestoring, -1);
  EXPECT_EQ(form->form()->LabeledEditStatus->text(), "Detenido");
  ASSERT_TRUE(WaitFor([&] { return form->TrayIcon->toolTip().section(u'\n', 1, 1) == "Detenido"; }))
      << form->TrayIcon->toolTip().toStdString();  // the tray's tooltip no longer shows the job
}
