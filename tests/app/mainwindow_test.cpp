// The main window driven as the program drives it: created with a command line in a private
// home with a Sorvane.ini in the current folder, its start-up dialogs answered as a user would,
// its menu triggered, its timers and tray watched.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <functional>
#include <stdexcept>

#include "app/autostartsetting.h"
#include "app/unitconfig.h"
#include "app/unitmain.h"
#include "buildsettings.h"
#include "common/i18n.h"
#include "common/inifile.h"
#include "engine/configstore.h"
#include "support/eventloop.h"
#include "support/tempenv.h"
#include "ui_unitconfig.h"
#include "ui_unitmain.h"
#include "widgets/guardedapplication.h"
#include "widgets/mnemonic.h"
#include "widgets/shutdown.h"
#include "widgets/statetimer.h"

// Readable failures: gtest prints QString and QStringList through this.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Keeps handling events for the whole time given. It suits checks that something does not happen,
// where WaitFor would return at once because its condition already holds.
void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Returns as soon as the condition holds, without handling an event if it holds from the start.
// The condition is asked once more at the end, so a change made by the last round of events still
// counts. The limit, 30 seconds by default, is spent only when a test fails.
bool WaitFor(const std::function<bool()>& condition, int ms = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

// Answers the modal windows that come up, in order, and records what each showed: a message
// box's text, or the class of another dialog. A window beyond the script is recorded as
// unexpected and closed, so that a fault shows as a failure and not as a hang.
class ModalScript {
 public:
  using Step = std::function<void(QWidget*)>;
  // Steps are used up from the front, one for each new modal window. The script must be alive
  // before the code that opens the windows, because that code blocks until they close.
  explicit ModalScript(QList<Step> steps) : steps(std::move(steps)) {
    // A modal window runs its own event loop inside the call that opened it, and this timer keeps
    // ticking in that loop. That is how a window gets answered while the test itself is still
    // waiting in Start or trigger. The timer is a member, so its ticks end with the script.
    QObject::connect(&poll, &QTimer::timeout, [this] { Poll(); });
    poll.start(10);
  }
  QStringList seen;

 private:
  // Looks for a modal window it has not handled yet, records it, then runs the next step on it.
  // Recording comes first, so seen is complete even when the step closes the window at once.
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    // A window can stay up for several ticks, so the one handled last is skipped. Without this a
    // single window would use up several steps.
    if (!w || w == last) return;
    last = w;
    auto* box = qobject_cast<QMessageBox*>(w);
    seen << (box ? box->text() : QString::fromLatin1(w->metaObject()->className()));
    // An unscripted window leaves two entries, its own text or class and then the marker. A test
    // that expects an empty list therefore fails and also shows which window came up.
    if (steps.isEmpty()) {
      seen << "(unexpected)";
      if (auto* d = qobject_cast<QDialog*>(w)) d->done(QDialog::Rejected);
      return;
    }
    // The step is taken out of the list before it runs, so the next window meets the following
    // step.
    steps.takeFirst()(w);
  }
  QList<Step> steps;
  QTimer poll;
  // A QPointer turns null when the window is destroyed, so a later window that happens to get the
  // same address is still seen as new.
  QPointer<QWidget> last;
};

// Finds the button by its visible caption. The mnemonic is removed first, so an ampersand or a
// changed shortcut letter does not matter. ASSERT_NE and FAIL return from the lambda, which is why
// a step must return void.
ModalScript::Step Click(const QString& text) {
  return [text](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr) << "expected a message box with " << text.toStdString();
    for (QAbstractButton* b : box->buttons())
      if (WithoutMnemonic(b->text()) == text) return b->click();
    FAIL() << "no button " << text.toStdString();
  };
}

// sendEvent delivers the key directly and returns after it is handled, so the event can live on
// the stack.
ModalScript::Step PressEscape() {
  return [](QWidget* w) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &escape);
  };
}

// The settings dialog: types a cloud folder and confirms, or cancels.
ModalScript::Step ConfigOk(const QString& folder) {
  // The folder goes in through the field and the OK button, so the dialog's own handling of a
  // confirmed value runs, as it would for a user.
  return [folder](QWidget* w) {
    auto* dialog = qobject_cast<TFormConfig*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->form()->LabeledEditCloudFolder->setText(folder);
    dialog->form()->BitBtnOk->click();
  };
}
ModalScript::Step ConfigCancel() {
  return [](QWidget* w) {
    auto* dialog = qobject_cast<TFormConfig*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->form()->BitBtnCancel->click();
  };
}

const QString kDevWarningStart = "La versión del programa que estás ejecutando está en desarrollo";
const QString kNotSet = "No se ha configurado una carpeta de la nube.";
const QString kMissing = "La carpeta de la nube no existe.";
// This text, kMustClose and kNeeded begin with a line break and are joined straight onto the
// reason before them, as in kNotSet + kEntering. kWhatNow has none, because the folder's path
// stands between it and kMissing: reason, path and question make three lines.
const QString kEntering = "\nLa ventana de configuración se mostrará a continuación.";
const QString kMustClose = "\nEl programa no puede continuar y se cerrará.";
const QString kNeeded = "\nSorvane guarda las copias de seguridad en esa carpeta: elige una o sal del programa.";
const QString kWhatNow = "Puedes crearla ahora, elegir otra carpeta o salir del programa.";

// Holds one window at a time in a temporary environment. The Shutdown state and the tray check are
// static and outlive a test, so they are set before it and put back after it.
class MainWindowTest : public TempEnvTest {
 protected:
  void SetUp() override {
    Shutdown::ResetForTests();
    // The offscreen platform has no notification area; these tests play one.
    TFormMain::TrayHostAvailable = [] { return true; };
    cloud = env.Path("cloud");
    QDir().mkpath(cloud);
  }
  void TearDown() override {
    // Many tests delete the window themselves or see it delete itself. The QPointer is then null
    // and this delete does nothing.
    delete form;
    Shutdown::ResetForTests();
    GuardedApplication::SetErrorReporter({});
    // Puts the real query back, since a test may have replaced the one from SetUp as well.
    TFormMain::TrayHostAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  }

  QString IniPath() const { return env.Work() + "/Sorvane.ini"; }
  // Writes only these two settings. With an existing folder and devWarning false, a start raises
  // no dialog, and most tests build on that.
  void WriteIni(const QString& cloudFolder, bool devWarning) {
    TempEnv::WriteFile(IniPath(), QStringLiteral("[Cloud]\nFolder=%1\n[Misc]\nDevVerWarning=%2\n")
                                      .arg(cloudFolder, devWarning ? "1" : "0")
                                      .toUtf8());
  }
  // A new reader is made for each call, so a test can look at the file at different moments of the
  // start-up.
  TIniFile Ini() const { return TIniFile(IniPath()); }

  // The constructor runs the whole start-up, its dialogs included, so a ModalScript must exist
  // before this call unless the settings raise no dialog. The pointer is simply overwritten: a
  // test that starts twice must delete the first window before the second start.
  TFormMain* Start(const QStringList& args = {"/IgnoreBadExePath"}, std::function<void()> fadeOut = {}) {
    form = new TFormMain(args, std::move(fadeOut));
    return form;
  }
  // Valid only between Start and the deletion of the window, because it goes through the form
  // pointer.
  Ui::TFormMain& ui() { return *form->form(); }
  QString StatusText() { return ui().LabeledEditStatus->text(); }
  // Both timers must be on: a start or stop that forgot one of them would show here as not
  // running.
  bool Running() { return form->TimerProcesses->Enabled() && form->TimerCloud->Enabled(); }

  QString cloud;
  QPointer<TFormMain> form;
};

TEST_F(MainWindowTest, WithAUsableConfigurationStartsWithoutADialogAndWaits) {
  WriteIni(cloud, false);
  ModalScript script({});
  Start();
  EXPECT_EQ(script.seen, QStringList());
  EXPECT_EQ(StatusText(), "A la espera");
  // Pixmaps have no comparison of their own, so both are turned into images and compared by
  // content.
  EXPECT_EQ(ui().ImageStatus->pixmap().toImage(), form->ImageList[sIdle].toImage());
  // Two empty pictures would also compare equal, so this makes sure there is a picture at all.
  EXPECT_FALSE(ui().ImageStatus->pixmap().isNull());
  EXPECT_EQ(ui().LabeledEditGameRunning->text(), "Ninguno");
  EXPECT_EQ(ui().LabelDebug->text(), "IgnoreBadExePath");
  EXPECT_TRUE(Running());
  EXPECT_EQ(form->TimerProcesses->Interval(), 5000);
  EXPECT_TRUE(form->Creating);  // cleared by the first showing only
  EXPECT_FALSE(Shutdown::Pending());
  EXPECT_FALSE(form->State.Closing);
  // The settings came from the file in the current folder and no other settings file appeared.
  EXPECT_TRUE(form->State.IniFile);
  EXPECT_FALSE(QFileInfo::exists(env.ConfigHome() + "/Sorvane/Sorvane.ini"));
  // The event loop has to go on here: with nothing shown and no end pending, the program waits in
  // the tray.
  EXPECT_FALSE(LoopEndsByItself(300));
}

// Each row is one way through the folder check: what is stored, how the dialogs are answered,
// which ones came up, and whether the program then ends. Only the rows with no stored folder
// expect the autostart question. Replacing a missing folder does not raise it.
TEST_F(MainWindowTest, ConfigurationCheckBranches) {
  struct Case {
    const char* name;
    QString iniFolder;  // as stored
    // The lambdas in the table capture no fixture state, so the existing folder is handed to them
    // as an argument.
    std::function<QList<ModalScript::Step>(const QString& cloud)> answers;
    std::function<QStringList()> expectedSeen;
    bool endsProgram;
  };
  // Nothing creates this folder beforehand, nor its parent, so the row that uses it needs the
  // program to make both levels.
  const QString later = env.Path("later/cloud");
  const QList<Case> cases = {
      {"unset, then a folder confirmed", "",
       [](const QString& c) {
         return QList<ModalScript::Step>{Click("Aceptar"), ConfigOk(c), Click("No")};
       },
       [] {
         return QStringList{kNotSet + kEntering, "TFormConfig", rsAskAutostart()};
       },
       false},
      {"unset, then cancelled, then left", "",
       [](const QString&) {
         return QList<ModalScript::Step>{Click("Aceptar"), ConfigCancel(), Click("Salir")};
       },
       [] {
         return QStringList{kNotSet + kEntering, "TFormConfig", kNotSet + kNeeded};
       },
       true},
      {"unset, cancelled, then chosen after all", "",
       [](const QString& c) {
         return QList<ModalScript::Step>{Click("Aceptar"), ConfigCancel(), Click("Elegir una carpeta"), ConfigOk(c),
                                         Click("No")};
       },
       [] {
         return QStringList{kNotSet + kEntering, "TFormConfig", kNotSet + kNeeded, "TFormConfig", rsAskAutostart()};
       },
       false},
      {"missing, then an existing folder chosen", "/nonexistent/cloud",
       [](const QString& c) {
         return QList<ModalScript::Step>{Click("Elegir otra carpeta"), ConfigOk(c)};
       },
       [] {
         return QStringList{kMissing + "\n/nonexistent/cloud\n" + kWhatNow, "TFormConfig"};
       },
       false},
      {"missing, chosen still missing, then left", "/nonexistent/cloud",
       [](const QString&) {
         return QList<ModalScript::Step>{Click("Elegir otra carpeta"), ConfigOk("/nonexistent/other"),
                                         Click("Salir")};
       },
       [] {
         return QStringList{kMissing + "\n/nonexistent/cloud\n" + kWhatNow, "TFormConfig",
                            kMissing + "\n/nonexistent/other\n" + kWhatNow};
       },
       true},
      {"missing, and made", later,
       [](const QString&) {
         return QList<ModalScript::Step>{Click("Crear la carpeta")};
       },
       [later] {
         return QStringList{kMissing + "\n" + later + "\n" + kWhatNow};
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A row that ends the program leaves the end pending. Without the reset the next start would
    // keep its status text empty and fail for the wrong reason.
    Shutdown::ResetForTests();
    WriteIni(c.iniFolder, false);
    ModalScript script(c.answers(cloud));
    Start();
    EXPECT_EQ(script.seen, c.expectedSeen());
    EXPECT_EQ(Shutdown::Pending(), c.endsProgram);
    EXPECT_EQ(form->State.Closing, c.endsProgram);
    if (c.endsProgram) {
      // Status changes are ignored once the end is pending, and the loop ends at its first turn.
      EXPECT_EQ(StatusText(), "");
      EXPECT_TRUE(LoopEndsByItself());
    } else {
      EXPECT_EQ(StatusText(), "A la espera");
      // Checks the folder actually in use, so it covers a chosen folder as well as one the program
      // has just created.
      EXPECT_TRUE(QFileInfo(form->State.Config.CloudFolder).isDir());
    }
    // The next Start overwrites the pointer, so the window has to go now. Otherwise it would live
    // on with its timers beside the next one.
    delete form;
  }
  EXPECT_FALSE(QFile::exists(env.ConfigHome() + "/autostart/Sorvane.desktop")) << "answered no";
}

TEST_F(MainWindowTest, ANewUserIsAskedOnceToStartSorvaneAtLogIn) {
  WriteIni("", false);
  {
    // The block ends this script before the second start, so that only one script is polling when
    // the window is created again.
    ModalScript script({Click("Aceptar"), ConfigOk(cloud), Click("Sí")});
    Start();
    // value gives an empty string when fewer than three windows came up, so a missing question
    // fails the comparison and does not crash the test.
    EXPECT_EQ(script.seen.value(2), rsAskAutostart());
  }
  const QByteArray entry = TempEnv::ReadFile(env.ConfigHome() + "/autostart/Sorvane.desktop");
  // The line break in the pattern requires the switch to be the last thing on its line in the
  // autostart entry.
  EXPECT_TRUE(entry.contains(" /minimized\n")) << entry.toStdString();
  delete form;
  // The next start has its folder: no question, whatever the entry says.
  ModalScript none({});
  Start();
  EXPECT_TRUE(none.seen.isEmpty()) << none.seen.join(" | ").toStdString();
}

TEST_F(MainWindowTest, DevelopmentVersionQuestion) {
  struct Case {
    const char* name;
    // One answer is enough: the folder exists, so the question about the development version is
    // the only window expected.
    ModalScript::Step answer;
    bool warningStored;  // DevVerWarning in the file afterwards
    bool endsProgram;
  };
  const QList<Case> cases = {
      {"Aceptar goes on", Click("Aceptar"), true, false},
      {"Escape goes on", PressEscape(), true, false},
      {"No volver a mostrar is stored", Click("No volver a mostrar"), false, false},
      {"Salir ends the program", Click("Salir"), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shutdown::ResetForTests();
    WriteIni(cloud, true);
    ModalScript script({c.answer});
    Start();
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_TRUE(script.seen[0].startsWith(kDevWarningStart));
    // The warning is stored as on before the start. Reading with a default of false means that a
    // lost key fails in the rows that expect it to be still on.
    EXPECT_EQ(Ini().ReadBool("Misc", "DevVerWarning", false), c.warningStored);
    EXPECT_EQ(Shutdown::Pending(), c.endsProgram);
    EXPECT_EQ(StatusText(), c.endsProgram ? "" : "A la espera");
    delete form;
  }
}

TEST_F(MainWindowTest, DevelopmentQuestionCarriesItsThreeButtonsInOrderAndItsTexts) {
  WriteIni(cloud, true);
  QStringList buttons;
  QString text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  ModalScript script({[&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    // Left to right as laid out on the screen.
    QList<QAbstractButton*> list = box->buttons();
    // buttons() promises no screen order, so the list is sorted by horizontal position before the
    // captions are compared.
    std::sort(list.begin(), list.end(),
              [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    for (QAbstractButton* b : list) buttons << WithoutMnemonic(b->text());
    text = box->text();
    caption = box->windowTitle();
    icon = box->icon();
    // The step still has to close the box, because Start does not return until it is answered.
    Click("Aceptar")(w);
  }});
  Start();
  EXPECT_EQ(buttons, QStringList({"Aceptar", "Salir", "No volver a mostrar"}));
  EXPECT_EQ(caption, "Sorvane");
  EXPECT_EQ(icon, QMessageBox::Warning);
  // Three parts mean exactly two line breaks in the text.
  EXPECT_EQ(text.split('\n').size(), 3);
  EXPECT_TRUE(text.endsWith("que pueda ocasionar este programa."));
}

TEST_F(MainWindowTest, RunningOutsideTheInstallationFolderEndsTheProgramAfterSayingSo) {
  // The stored installation path differs from where the test program runs, and that sets off the
  // check. DevVerWarning is left out, and the second start below shows that no question follows
  // from that.
  TempEnv::WriteFile(
      IniPath(),
      QStringLiteral("[Cloud]\nFolder=%1\n[Install]\nPath=%2\n").arg(cloud, env.Path("elsewhere/")).toUtf8());
  QString caption;
  ModalScript script({[&](QWidget* w) {
    caption = w->windowTitle();
    Click("Aceptar")(w);
  }});
  // The explicit empty list replaces the default argument, whose switch would turn the path check
  // off.
  Start({});
  ASSERT_EQ(script.seen.size(), 1);
  EXPECT_TRUE(script.seen[0].contains(env.Path("elsewhere/")));
  EXPECT_TRUE(script.seen[0].endsWith(kMustClose));
  EXPECT_EQ(caption, "Sorvane");
  EXPECT_TRUE(Shutdown::Pending());
  EXPECT_EQ(StatusText(), "");
  // With the switch the same settings start normally.
  delete form;
  // The first start left the end pending, and a pending end blocks status changes, so the second
  // start needs a fresh state.
  Shutdown::ResetForTests();
  ModalScript again({});
  Start({"/IgnoreBadExePath"});
  EXPECT_EQ(again.seen, QStringList());
  EXPECT_EQ(StatusText(), "A la espera");
}

// Both reasons for a dialog are present, the warning and the unset folder. Choosing to leave at
// the first must silence the second, or the user would face more questions after saying goodbye.
TEST_F(MainWindowTest, SalirWithoutACloudFolderEndsWithNoFurtherDialogWaiting) {
  WriteIni("", true);
  ModalScript script({Click("Salir")});
  Start();
  // The configuration check still ran, but its boxes and the settings dialog never came up.
  ASSERT_EQ(script.seen.size(), 1);
  EXPECT_TRUE(script.seen[0].startsWith(kDevWarningStart));
  EXPECT_TRUE(Shutdown::Pending());
  // Showing the window after the end was requested must not keep the program alive.
  form->show();
  EXPECT_TRUE(LoopEndsByItself());
}

TEST_F(MainWindowTest, NoVolverAMostrarIsStoredBeforeTheRestOfTheStartUp) {
  WriteIni("", true);
  // Starts as true, and the read below defaults to true as well. Only a false really stored in the
  // file by the time the second box appears makes the check pass.
  bool storedWhenNextBoxCame = true;
  ModalScript script({Click("No volver a mostrar"),
                      [&](QWidget* w) {
                        storedWhenNextBoxCame = Ini().ReadBool("Misc", "DevVerWarning", true);
                        Click("Aceptar")(w);
                      },
                      ConfigOk(cloud), Click("No")});
  Start();
  EXPECT_EQ(script.seen.size(), 4);
  EXPECT_FALSE(storedWhenNextBoxCame);
  // And the next start asks nothing.
  delete form;
  ModalScript again({});
  Start();
  EXPECT_EQ(again.seen, QStringList());
}

TEST_F(MainWindowTest, WithoutASettingsFileTheKeyStoreIsUsedAndNoFileIsCreated) {
  // No ini file is written in this test. The settings go into the key store first, so the start
  // finds its folder there.
  AppState stored;
  stored.Config.CloudFolder = cloud;
  stored.Config.ShowDevVersionWarning = true;
  ASSERT_TRUE(SaveConfigR(stored));
  ModalScript script({Click("No volver a mostrar")});
  Start();
  EXPECT_EQ(script.seen.size(), 1);
  EXPECT_FALSE(form->State.IniFile);
  EXPECT_EQ(StatusText(), "A la espera");
  EXPECT_FALSE(QFileInfo::exists(IniPath()));
  EXPECT_FALSE(QFileInfo::exists(env.ConfigHome() + "/Sorvane/Sorvane.ini"));
  // A separate state is loaded from the store, so the check sees what was saved and not what the
  // window holds in memory.
  AppState reread;
  ASSERT_TRUE(LoadConfigR(reread));
  EXPECT_FALSE(reread.Config.ShowDevVersionWarning);
}

// A switch must match as a whole, slash included, with ASCII letters in either case. For example
// "/MiNiMiZeD" counts, while "/minimized2" and "-minimized" do not. Unknown arguments and repeats
// do no harm.
TEST_F(MainWindowTest, CommandLineSwitches) {
  struct Case {
    QStringList args;
    bool minimized;
    bool ignoreBadExePath;
  };
  const Case cases[] = {
      {{}, false, false},
      {{"/minimized"}, true, false},
      {{"/MiNiMiZeD"}, true, false},
      {{"/IgnoreBadExePath"}, false, true},
      {{"/IGNOREBADEXEPATH"}, false, true},
      {{"/ignorebadexepath", "/Minimized"}, true, true},
      {{"/minimized", "/minimized"}, true, false},
      {{"-minimized", "minimized", "/minimized2", " /minimized", "/minimize"}, false, false},
      {{"/IgnoreBadExePath=1", "\\IgnoreBadExePath"}, false, false},
      {{"/m\u0131n\u0131m\u0131zed"}, false, false},  // dotless i is not an ASCII case variant
      {{"unknown", "/minimized"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    WriteIni(cloud, false);
    ModalScript script({});
    Start(c.args);
    EXPECT_EQ(form->State.Config.StartMinimized, c.minimized);
    EXPECT_EQ(form->State.Config.IgnoreBadExePath, c.ignoreBadExePath);
    // The label shows the switch in its fixed spelling however it was typed: "/IGNOREBADEXEPATH"
    // still gives "IgnoreBadExePath".
    EXPECT_EQ(ui().LabelDebug->text(), c.ignoreBadExePath ? "IgnoreBadExePath" : "");
    EXPECT_EQ(script.seen, QStringList());
    delete form;
  }
}

// The file holds seconds and the timer runs in milliseconds. A number is first held between 10 and
// 3600: 600 gives 600000, -5 becomes 10 and gives 10000, and 99999 becomes 3600 and gives 3600000.
TEST_F(MainWindowTest, TheStoredSweepIntervalHoldsFromTheStart) {
  struct Case {
    const char* stored;
    int expectedMs;
  };
  const Case cases[] = {
      {"600", 600000}, {"10", 10000},      {"3600", 3600000}, {"0", 10000},  // never a sweep without pause
      {"-5", 10000},   {"99999", 3600000}, {"abc", 30000},  // unreadable: the default of 30 seconds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TempEnv::WriteFile(IniPath(), QStringLiteral("[Cloud]\nFolder=%1\nSweepInterval=%2\n")
                                      .arg(cloud, QString::fromLatin1(c.stored))
                                      .toUtf8());
    Start();
    EXPECT_EQ(form->TimerCloud->Interval(), c.expectedMs);
    EXPECT_TRUE(form->TimerCloud->Enabled());
    delete form;
  }
}

TEST_F(MainWindowTest, StartAndStopFollowTheStatus) {
  WriteIni(cloud, false);
  Start();
  ASSERT_EQ(StatusText(), "A la espera");
  // Only the command that makes sense in the current state is enabled, so the two menu entries are
  // opposites here and swap after each trigger.
  EXPECT_FALSE(ui().MenuItemStart->isEnabled());
  EXPECT_TRUE(ui().MenuItemStop->isEnabled());

  ui().MenuItemStop->trigger();
  EXPECT_EQ(StatusText(), "Detenido");
  EXPECT_EQ(ui().ImageStatus->pixmap().toImage(), form->ImageList[sStopped].toImage());
  EXPECT_TRUE(ui().MenuItemStart->isEnabled());
  EXPECT_FALSE(ui().MenuItemStop->isEnabled());
  EXPECT_FALSE(form->TimerProcesses->Enabled());
  EXPECT_FALSE(form->TimerCloud->Enabled());

  ui().MenuItemStart->trigger();
  EXPECT_EQ(StatusText(), "A la espera");
  EXPECT_EQ(ui().ImageStatus->pixmap().toImage(), form->ImageList[sIdle].toImage());
  EXPECT_FALSE(ui().MenuItemStart->isEnabled());
  EXPECT_TRUE(ui().MenuItemStop->isEnabled());
  // Starting again must bring back both timers, not just the text and picture.
  EXPECT_TRUE(Running());
}

TEST_F(MainWindowTest, EveryStatusShowsItsTextAndPicture) {
  WriteIni(cloud, false);
  Start();
  struct Case {
    TStatus status;
    const char* text;
  };
  const Case cases[] = {
      {sStopped, "Detenido"},
      {sIdle, "A la espera"},
      {sChecking, "Comprobando"},
      {sBackingUp, "Guardando en la carpeta de la nube"},
      {sRestoring, "Recuperando de la carpeta de la nube"},
  };
  // The five pictures are told apart.
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j) EXPECT_NE(form->ImageList[i].toImage(), form->ImageList[j].toImage());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    form->ChangeStatus(sIdle);  // a known menu state: start disabled, stop enabled
    form->ChangeStatus(c.status);
    EXPECT_EQ(StatusText(), c.text);
    // The status value is also the index into ImageList, so the order of the enumeration and that
    // of the pictures must stay in step.
    EXPECT_EQ(ui().ImageStatus->pixmap().toImage(), form->ImageList[c.status].toImage());
    // The picture carries the status text as its accessible name, so a screen reader can tell what
    // it shows.
    EXPECT_EQ(ui().ImageStatus->accessibleName(), c.text);
    // Only the stopped status changes the commands from the idle state.
    EXPECT_EQ(ui().MenuItemStart->isEnabled(), c.status == sStopped);
    EXPECT_EQ(ui().MenuItemStop->isEnabled(), c.status != sStopped);
  }
}

TEST_F(MainWindowTest, OnceClosingTheStatusNoLongerChanges) {
  WriteIni(cloud, false);
  Start();
  ui().MenuItemExit->trigger();
  EXPECT_TRUE(form->State.Closing);
  EXPECT_TRUE(Shutdown::Pending());
  ui().MenuItemStop->trigger();  // the stop notification arrives, the display stays
  EXPECT_EQ(StatusText(), "A la espera");
  // Only the display is frozen once the program is closing. The process timer is off, so nothing
  // goes on working in the background.
  EXPECT_FALSE(form->TimerProcesses->Enabled());
  EXPECT_TRUE(LoopEndsByItself());
}

TEST_F(MainWindowTest, MinimisingHidesInTheTrayAndAClickOrADoubleClickBringsItBack) {
  WriteIni(cloud, false);
  Start();
  form->show();
  ASSERT_TRUE(WaitFor([&] { return form->isVisible(); }));
  EXPECT_TRUE(form->TrayIcon->isVisible());

  form->showMinimized();
  // The window is not hidden within showMinimized itself as far as the test assumes, so it waits
  // for the events that follow.
  EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); }));
  EXPECT_TRUE(form->TrayIcon->isVisible());
  EXPECT_FALSE(Shutdown::Pending());  // minimising is not closing

  // A single click: the only click of the desktops' StatusNotifierItem protocol.
  emit form->TrayIcon->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(WaitFor([&] { return form->isVisible(); }));
  EXPECT_FALSE(form->isMinimized());

  form->showMinimized();
  EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); }));
  emit form->TrayIcon->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(WaitFor([&] { return form->isVisible(); }));
  EXPECT_FALSE(form->isMinimized());
  // Double-clicking while visible keeps it shown and normal.
  emit form->TrayIcon->activated(QSystemTrayIcon::DoubleClick);
  // The window is already visible, so waiting for that would prove nothing. Running events for a
  // while gives an unwanted hide or minimise time to happen.
  RunEventsFor(50);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isMinimized());
}

TEST_F(MainWindowTest, WithoutANotificationAreaAMinimisedWindowStaysReachable) {
  // Set before Start so that it is in force from the window's creation. TearDown puts the real
  // check back.
  TFormMain::TrayHostAvailable = [] { return false; };
  WriteIni(cloud, false);
  Start({"/minimized"});
  form->show();
  // Hiding the window would leave no way back to it without a tray icon, so it must be minimised
  // and still count as visible.
  EXPECT_TRUE(WaitFor([&] { return form->isMinimized(); }));
  RunEventsFor(50);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindowTest, MinimizedSwitchSendsTheFirstShowingToTheTray) {
  WriteIni(cloud, false);
  Start({"/minimized"});
  EXPECT_TRUE(form->Creating);
  form->show();
  // The flag is cleared within show itself, while the hiding is awaited below. The flag is what
  // limits the switch to the first showing.
  EXPECT_FALSE(form->Creating);
  EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); }));
  EXPECT_TRUE(form->TrayIcon->isVisible());
  // Later showings stay shown.
  emit form->TrayIcon->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(WaitFor([&] { return form->isVisible(); }));
  RunEventsFor(50);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheProgram) {
  WriteIni(cloud, false);
  Start();
  form->show();
  ASSERT_TRUE(WaitFor([&] { return form->isVisible(); }));
  form->close();
  EXPECT_TRUE(Shutdown::Pending());
  EXPECT_TRUE(LoopEndsByItself());
  // Deferred deletions are not carried out by ordinary event processing outside a loop, so they
  // are requested by type. After this the window is gone, and TearDown finds a null pointer.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());  // the window and its tray icon are gone
}

TEST_F(MainWindowTest, DialogsFromTheMenuDoNotOpenOnceTheEndIsPending) {
  WriteIni(cloud, false);
  Start();
  // If one of the entries did open a dialog, the empty script would record and close it, and the
  // test would fail rather than hang in trigger.
  ModalScript script({});
  ui().MenuItemExit->trigger();
  ui().MenuItemConfig->trigger();
  ui().MenuItemLanguage->trigger();
  ui().MenuItemAbout->trigger();
  RunEventsFor(50);
  EXPECT_EQ(script.seen, QStringList());
}

TEST_F(MainWindowTest, MenuOpensTheSettingsAboutAndLanguagePage) {
  WriteIni(cloud, false);
  TempEnv::WriteFile(env.Work() + "/License.txt", "licencia");
  Start();
  QString page;
  // Each trigger blocks until its step rejects the dialog, so the three steps meet the dialogs in
  // the order of the triggers below.
  ModalScript script({[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); },
                      [&](QWidget* w) {
                        // The page is read before the dialog is rejected, while the one opened by
                        // the language entry is still current.
                        page =
                            qobject_cast<TFormConfig*>(w)->form()->PageControl->currentWidget()->objectName();
                        qobject_cast<QDialog*>(w)->reject();
                      },
                      [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }});
  ui().MenuItemConfig->trigger();
  ui().MenuItemLanguage->trigger();
  ui().MenuItemAbout->trigger();
  EXPECT_EQ(script.seen, QStringList({"TFormConfig", "TFormConfig", "TFormAbout"}));
  EXPECT_EQ(page, "TabSheetLanguages");
  // Cancelling the settings from the menu just closes them. Only at the start, with no usable
  // folder, does cancelling lead to the question about leaving.
  EXPECT_FALSE(Shutdown::Pending());
}

}  // namespace

// Receives the addresses the desktop would open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  // setUrlHandler finds this slot by the name passed as a string, so it must remain a slot called
  // open that takes a single QUrl.
  void open(const QUrl& url) { urls << url; }
};

namespace {

TEST_F(MainWindowTest, ForumOpensTheMakersForumPage) {
  WriteIni(cloud, false);
  Start();
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("http", &catcher, "open");
  ui().MenuItemForum->trigger();
  // The handler is registered for the whole process and points to a local object. It is removed
  // before the ASSERT, which could otherwise leave the test early with the handler still set.
  QDesktopServices::unsetUrlHandler("http");
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toString(), "http://" SORVANE_MAKER_HOST "/sorvane/forum");
}

TEST_F(MainWindowTest, MenuHasItsCaptionsInOrder) {
  WriteIni(cloud, false);
  Start();
  QStringList bar;
  // The menus in the bar appear with an empty object name, hence "=Principal". The language entry
  // is a plain action with a name of its own.
  for (QAction* a : ui().MainMenu->actions()) bar << a->objectName() + "=" + WithoutMnemonic(a->text());
  EXPECT_EQ(bar, QStringList({"=Principal", "=Juegos", "=Actualizaciones", "=Ayuda",
                              "MenuItemLanguage=Idioma / Language"}));
  // A separator has no caption, so it is written as "-", which keeps its place in the list under
  // test.
  const auto items = [](QMenu* m) {
    QStringList l;
    for (QAction* a : m->actions())
      l << a->objectName() + "=" + (a->isSeparator() ? "-" : WithoutMnemonic(a->text()));
    return l;
  };
  EXPECT_EQ(items(ui().MenuItemMain),
            QStringList({"MenuItemStart=Iniciar funcionamiento", "MenuItemStop=Detener funcionamiento",
                         "MenuItemSeparator1=-", "MenuItemConfig=Configuración", "MenuItemExit=Salir"}));
  EXPECT_EQ(items(ui().MenuItemGames), QStringList({"MenuItemAddGame=Añadir", "MenuItemManageGames=Gestionar",
                                                    "MenuItemTemplates=Plantillas",
                                                    "MenuItemUndoRestore=Deshacer la última restauración"}));
  EXPECT_EQ(items(ui().MenuItemUpgrades),
            QStringList({"MenuItemSearchUpgrades=Buscar actualizaciones del programa ahora",
                         "MenuItemUpgradeTemplates=Buscar actualizaciones de plantillas ahora"}));
  EXPECT_EQ(items(ui().MenuItemHelp), QStringList({"MenuItemForum=Foro de soporte", "MenuItemSeparator2=-",
                                                   "MenuItemAbout=Acerca de..."}));
  EXPECT_EQ(form->windowTitle(), "Sorvane");
  // The designed size at least, wider where the menu needs it (no entry behind a chevron), and
  // free to grow with the games list.
  form->show();
  // The width must reach the larger of 481 and what the menu bar asks for, so longer captions
  // widen the window and are not cut off.
  EXPECT_GE(form->centralWidget()->width(), std::max(481, form->menuBar()->sizeHint().width()));
  EXPECT_GE(form->centralWidget()->height(), 144);
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(MainWindowTest, AnErrorEscapingAHandlerIsShownAndTheProgramGoesOn) {
  WriteIni(cloud, false);
  // The last step of the start-up fails: the error is shown and the window still works.
  ModalScript script({Click("Aceptar"), Click("Aceptar")});
  // The second argument stands in for the fade-out at the end of the start-up. Its error must not
  // leave the constructor, or Start would throw and no window would remain.
  Start({"/IgnoreBadExePath"}, [] { throw std::runtime_error("Fallo al desvanecer"); });
  EXPECT_EQ(StatusText(), "A la espera");
  // A timer tick of the window fails, twice: each is shown, and the timer keeps ticking.
  int ticks = 0;
  QObject::connect(form->TimerProcesses, &StateTimer::timeout, [&] {
    // Only the first tick throws. The later ones just count, so reaching three shows that the
    // timer survived the error.
    if (++ticks <= 1) throw std::runtime_error("No se puede leer la lista de procesos");
  });
  // Replaces the normal 5000 milliseconds, so that three ticks come quickly.
  form->TimerProcesses->SetInterval(10);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
  EXPECT_EQ(script.seen, QStringList({"Fallo al desvanecer", "No se puede leer la lista de procesos"}));
  EXPECT_TRUE(form->TimerProcesses->Enabled());
  // Stopping proves the menu still works. It also turns the timer off, so the lambda is not called
  // after the local counter is gone.
  ui().MenuItemStop->trigger();
  EXPECT_EQ(StatusText(), "Detenido");
}

TEST_F(MainWindowTest, TheStoredLanguageTranslatesTheWindowAtStart) {
  // The catalogue's file name is made of the name given below, the language code and .po, so
  // "Sorvane" with Language=en leads to Sorvane.en.po.
  TempEnv::WriteFile(env.Path("lang/Sorvane.en.po"),
                     "msgid \"A la espera\"\nmsgstr \"Waiting\"\n\nmsgid \"&Principal\"\nmsgstr \"&Main\"\n");
  SetCatalogueLocation(env.Path("lang"), "Sorvane");
  TempEnv::WriteFile(IniPath(),
                     QStringLiteral("[Cloud]\nFolder=%1\n[Misc]\nLanguage=en\n").arg(cloud).toUtf8());
  Start();
  // Both texts are copied before the language is switched back, because the switch changes them in
  // the open window.
  const QString status = StatusText(), menu = ui().MenuItemMain->title();
  // The language belongs to the process and not to the window, so Spanish is restored for the
  // tests that follow. The last check shows that the open window follows this switch too.
  SetDefaultLang("es");
  EXPECT_EQ(status, "Waiting");
  EXPECT_EQ(menu, "&Main");
  EXPECT_EQ(StatusText(), "A la espera");
}

// Answers a few Spanish texts in English, as a loaded catalogue would.
class EnglishTranslator : public QTranslator {
 public:
  QString translate(const char*, const char* source, const char*, int) const override {
    static const QHash<QString, QString> english = {
        {"A la espera", "Waiting"},           {"Ninguno", "None"},  {"&Principal", "&Main"},
        {"&Detener funcionamiento", "&Stop"}, {"Estado", "Status"},
    };
    // A text not in the table gives a null string, and Qt then falls back to the source text.
    // Captions not listed here therefore stay Spanish.
    return english.value(QString::fromUtf8(source));
  }
  // A QTranslator with no file loaded reports itself as empty, and Qt sends no language change
  // when an empty one is installed. Without this override the window would not be told to
  // retranslate.
  bool isEmpty() const override { return false; }
};

TEST_F(MainWindowTest, ALanguageSwitchRetranslatesTheWindowAndItsStatus) {
  WriteIni(cloud, false);
  Start();
  EnglishTranslator english;
  QCoreApplication::installTranslator(&english);
  // The language change reaches the windows as a posted event, so it is delivered here before the
  // texts are read.
  QCoreApplication::sendPostedEvents();
  const QString status = StatusText(), running = ui().LabeledEditGameRunning->text(),
                menu = ui().MenuItemMain->title(), stop = ui().MenuItemStop->text(),
                label = ui().LabeledEditStatusLabel->text(), debug = ui().LabelDebug->text();
  // Removed before the checks, so that the window also has to go back to Spanish. The copies taken
  // above keep the English texts for comparison.
  QCoreApplication::removeTranslator(&english);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(status, "Waiting");
  EXPECT_EQ(running, "None");
  EXPECT_EQ(menu, "&Main");
  EXPECT_EQ(stop, "&Stop");
  EXPECT_EQ(label, "Status");
  EXPECT_EQ(debug, "IgnoreBadExePath");  // the switch's own name, never translated
  EXPECT_EQ(StatusText(), "A la espera");
}

}  // namespace

#include "mainwindow_test.moc"
