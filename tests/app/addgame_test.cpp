// The add-game wizard driven through its real buttons, with real processes started around it.
#include <QAccessible>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "app/unitaddgame.h"
#include "engine/gameliststore.h"
#include "gamewindowstest.h"
#include "support/eventloop.h"
#include "support/fakegame.h"
#include "support/httpserver.h"
#include "ui_unitaddgame.h"
#include "ui_unitmain.h"
#include "widgets/folderchooser.h"

namespace {
void Click(QPushButton* b) {
  ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
  QTest::mouseClick(b, Qt::LeftButton);
}

QStringList Candidates(TFormAddGame& f) {
  QStringList names;
  for (int i = 0; i < f.form()->ListBoxDiffProcesses->count(); ++i)
    names << f.form()->ListBoxDiffProcesses->item(i)->text();
  return names;
}

// The candidates of this test: other programs may start on the machine meanwhile.
QStringList Ours(const QStringList& names, const QString& tag) { return names.filter(tag); }

class AddGameTest : public GameWindowsTest {
 protected:
  void SetUp() override {
    GameWindowsTest::SetUp();
    SetFolderChooserForTesting([this](QWidget*, const QString& start) {
      browsedFrom = start;
      return chosenFolder;
    });
  }
  void TearDown() override {
    SetFolderChooserForTesting({});
    GameWindowsTest::TearDown();
  }
  // A game of this test: its own folder, a name that holds the test's tag.
  std::unique_ptr<FakeGame> Start(const QString& name) {
    return std::make_unique<FakeGame>(env.Path("bin/" + QString::number(++games)), name);
  }
  // Waits until a sample has seen name.
  void Sampled(TFormAddGame& f, const QString& name) {
    ASSERT_TRUE(WaitFor([&] { return f.EndProcesses.Contains(name); })) << name.toStdString();
  }

  QString tag = FakeGame::UniqueExeName("t").chopped(4);  // "t-123456"
  QString chosenFolder, browsedFrom;
  int games = 0;
};
}  // namespace

TEST_F(AddGameTest, OnlyAProcessStartedAfterTheStartSnapshotIsACandidateAndItNamesTheGame) {
  auto before = Start("Running-" + tag + ".exe");
  auto mixedBefore = Start("Mixed-" + tag + ".EXE");
  TFormAddGame f;
  f.Timer->setInterval(50);
  f.show();
  Click(f.form()->BitBtnNextStart);
  ASSERT_EQ(f.CurrentPage, f.form()->PanelRunGame);
  EXPECT_TRUE(f.Timer->isActive());

  const QString game = "fakegame-" + tag + ".exe";
  const auto one = Start(game), two = Start(game);  // two processes, one name
  mixedBefore.reset();
  const auto mixedAfter = Start("mixed-" + tag + ".exe");  // the same name in other letter case
  before.reset();                                          // restarted after the snapshot
  const auto beforeAgain = Start("Running-" + tag + ".exe");
  Sampled(f, game);
  Sampled(f, "Running-" + tag + ".exe");
  ASSERT_TRUE(WaitFor([&] { return f.EndProcesses.Names().contains("mixed-" + tag + ".exe"); }));
  Click(f.form()->BitBtnNextRunGame);
  EXPECT_FALSE(f.Timer->isActive());
  ASSERT_EQ(f.CurrentPage, f.form()->PanelListProcess);
  EXPECT_EQ(Ours(Candidates(f), tag), QStringList({game}));

  // Forward only with a candidate chosen.
  EXPECT_FALSE(f.form()->BitBtnNextListProcess->isEnabled());
  f.form()->ListBoxDiffProcesses->setCurrentRow(Candidates(f).indexOf(game));
  Click(f.form()->BitBtnNextListProcess);
  ASSERT_EQ(f.CurrentPage, f.form()->PanelSaveFolder);

  f.form()->LabeledEditSaveFolder->setText("~/typed");
  chosenFolder = env.Path("saves");
  QDir().mkpath(chosenFolder);
  Click(f.form()->BitBtnSaveFolderBrowse);
  EXPECT_EQ(browsedFrom, "~/typed");
  EXPECT_EQ(f.SaveFolder(), chosenFolder);
  chosenFolder.clear();  // cancelled: the text stays
  Click(f.form()->BitBtnSaveFolderBrowse);
  EXPECT_EQ(f.SaveFolder(), env.Path("saves"));

  Click(f.form()->BitBtnNextSaveFolder);
  ASSERT_EQ(f.CurrentPage, f.form()->PanelGameName);
  EXPECT_EQ(f.GameName(), game);
  EXPECT_EQ(f.Process(), game);
  // Back and forward again: the proposal replaces an edited name.
  f.form()->LabeledEditGameName->setText("My Game");
  Click(f.form()->BitBtnBackGameName);
  Click(f.form()->BitBtnNextSaveFolder);
  EXPECT_EQ(f.GameName(), game);
  Click(f.form()->BitBtnFinishGameName);
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(AddGameTest, BackFromTheRunPageKeepsTheStartSnapshotAndTheNextOneAddsToIt) {
  auto early = Start("early-" + tag + ".exe");
  TFormAddGame f;
  f.Timer->setInterval(50);
  f.show();
  Click(f.form()->BitBtnNextStart);
  Sampled(f, "early-" + tag + ".exe");
  Click(f.form()->BitBtnBackRunGame);
  EXPECT_EQ(f.CurrentPage, f.form()->PanelStart);
  EXPECT_FALSE(f.Timer->isActive());
  EXPECT_TRUE(f.EndProcesses.IsEmpty());
  EXPECT_TRUE(f.StartProcesses.Contains("early-" + tag + ".exe"));

  early.reset();  // not running at the second snapshot...
  Click(f.form()->BitBtnNextStart);
  early = Start("early-" + tag + ".exe");  // ...started again while sampling
  const QString game = "late-" + tag + ".exe";
  const auto late = Start(game);
  Sampled(f, game);
  Sampled(f, "early-" + tag + ".exe");
  Click(f.form()->BitBtnNextRunGame);
  ASSERT_EQ(f.CurrentPage, f.form()->PanelListProcess);
  EXPECT_EQ(Ours(Candidates(f), tag), QStringList({game}));

  // Back from the list: the run page, without sampling.
  Click(f.form()->BitBtnBackListProcess);
  EXPECT_EQ(f.CurrentPage, f.form()->PanelRunGame);
  EXPECT_FALSE(f.Timer->isActive());
}

TEST_F(AddGameTest, NoSampleLeadsToTheNoProcessPageAndRetryKeepsTheSamplesButNotTheSnapshot) {
  TFormAddGame f;
  f.show();
  Click(f.form()->BitBtnNextStart);
  // Sampled earlier while it ran at the snapshot too: no candidate.
  const QString earlier = "ended-" + tag + ".exe";
  f.StartProcesses.Add(earlier);
  f.EndProcesses.Add(earlier);
  Click(f.form()->BitBtnNextRunGame);  // before the first sample
  ASSERT_EQ(f.CurrentPage, f.form()->PanelNoProcess);

  Click(f.form()->BitBtnRetryNoProcess);
  EXPECT_EQ(f.CurrentPage, f.form()->PanelStart);
  EXPECT_FALSE(f.StartProcesses.Contains(earlier));
  EXPECT_TRUE(f.EndProcesses.Contains(earlier));
  // It is not running at the new snapshot, so the earlier sample makes it a candidate.
  Click(f.form()->BitBtnNextStart);
  Click(f.form()->BitBtnNextRunGame);
  ASSERT_EQ(f.CurrentPage, f.form()->PanelListProcess);
  EXPECT_EQ(Ours(Candidates(f), tag), QStringList({earlier}));
}

TEST_F(AddGameTest, TheKeyboardGoesForwardWithEnterAndLeavesWithEscape) {
  TFormAddGame f;
  f.show();
  QApplication::setActiveWindow(&f);
  QTest::keyClick(&f, Qt::Key_Return);
  ASSERT_EQ(f.CurrentPage, f.form()->PanelRunGame);
  f.EndProcesses.Add("kbd-" + tag + ".exe");
  f.Timer->stop();
  QTest::keyClick(&f, Qt::Key_Return);
  ASSERT_EQ(f.CurrentPage, f.form()->PanelListProcess);
  EXPECT_EQ(QApplication::focusWidget(), f.form()->ListBoxDiffProcesses);
  QTest::keyClick(f.form()->ListBoxDiffProcesses, Qt::Key_Return);  // nothing chosen: stays
  EXPECT_EQ(f.CurrentPage, f.form()->PanelListProcess);
  f.form()->ListBoxDiffProcesses->setCurrentRow(0);
  QTest::keyClick(f.form()->ListBoxDiffProcesses, Qt::Key_Return);
  ASSERT_EQ(f.CurrentPage, f.form()->PanelSaveFolder);
  EXPECT_EQ(QApplication::focusWidget(), f.form()->LabeledEditSaveFolder);
  QTest::keyClick(f.form()->LabeledEditSaveFolder, Qt::Key_Return);  // no folder yet: stays
  EXPECT_EQ(f.CurrentPage, f.form()->PanelSaveFolder);
  f.form()->LabeledEditSaveFolder->setText(env.Home());
  QTest::keyClick(f.form()->LabeledEditSaveFolder, Qt::Key_Return);
  ASSERT_EQ(f.CurrentPage, f.form()->PanelGameName);
  // The proposed name is selected: what is typed replaces it.
  EXPECT_EQ(QApplication::focusWidget(), f.form()->LabeledEditGameName);
  EXPECT_FALSE(f.form()->LabeledEditGameName->text().isEmpty());
  QTest::keyClicks(f.form()->LabeledEditGameName, "Hollow Knight");
  EXPECT_EQ(f.form()->LabeledEditGameName->text(), "Hollow Knight");
  QTest::keyClick(f.form()->LabeledEditGameName, Qt::Key_Escape);
  EXPECT_EQ(f.result(), QDialog::Rejected);
  EXPECT_FALSE(f.isVisible());
}

TEST_F(AddGameTest, TheSaveFolderIsExpandedAndMustExistBeforeGoingOn) {
  TFormAddGame f;
  f.show();
  f.EndProcesses.Add("folder-" + tag + ".exe");
  Click(f.form()->BitBtnNextStart);
  f.Timer->stop();
  Click(f.form()->BitBtnNextRunGame);
  f.form()->ListBoxDiffProcesses->setCurrentRow(0);
  Click(f.form()->BitBtnNextListProcess);
  QLineEdit* folder = f.form()->LabeledEditSaveFolder;
  EXPECT_FALSE(f.form()->BitBtnNextSaveFolder->isEnabled()) << "no folder yet";
  folder->setText("   ");
  EXPECT_FALSE(f.form()->BitBtnNextSaveFolder->isEnabled());
  env.SetEnv("SORVANE_SAVES", env.Home() + "/Games");
  QDir().mkpath(env.Home() + "/Games/Old");

  struct Step {
    QString typed;
    QString answer;  // to the message Siguiente raises; empty: none expected
    QString stored;  // the folder once on the name page; empty: stays on the folder page
  };
  const Step steps[] = {
      {"Games/Old", "Aceptar", ""},  // relative: refused
      {"~/Games/New", "No", ""},     // missing, not made
      {"$SORVANE_SAVES/Old", "", env.Home() + "/Games/Old"},
      {"~/Games/New/", "Sí", env.Home() + "/Games/New"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed.toStdString());
    if (f.CurrentPage != f.form()->PanelSaveFolder) Click(f.form()->BitBtnBackGameName);
    folder->setText(step.typed);
    QString text;
    QTimer* watch = step.answer.isEmpty() ? nullptr : Answer(&f, step.answer, &text);
    Click(f.form()->BitBtnNextSaveFolder);
    if (watch) EXPECT_FALSE(text.isEmpty()) << "a message came up";
    if (step.stored.isEmpty()) {
      EXPECT_EQ(f.CurrentPage, f.form()->PanelSaveFolder);
    } else {
      EXPECT_EQ(f.CurrentPage, f.form()->PanelGameName);
      EXPECT_EQ(f.SaveFolder(), step.stored);
    }
  }
  EXPECT_TRUE(QFileInfo(env.Home() + "/Games/New").isDir());
}

TEST_F(AddGameTest, EveryControlHasANameForScreenReaders) {
  TFormAddGame f;
  f.show();
  for (QWidget* page : {f.form()->PanelStart, f.form()->PanelRunGame, f.form()->PanelNoProcess,
                        f.form()->PanelListProcess, f.form()->PanelSaveFolder, f.form()->PanelGameName}) {
    f.ChangePage(page);
    for (QWidget* w : page->findChildren<QWidget*>()) {
      if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
          !qobject_cast<QListWidget*>(w))
        continue;
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      ASSERT_NE(a, nullptr);
      EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
    }
  }
}

// Through the menu command: what the main window does with the wizard's answers.
TEST_F(AddGameTest, FinishingAppendsTheGameAndCancellingOnAnyPageChangesNothing) {
  WriteGameList("[Main]\nGameCount=1\n[g0]\nName=Old\nProcess=old.exe\nSaveFolder=/s\nEnabled=1\n");
  StartMain();
  const QByteArray fileBefore = TempEnv::ReadFile(ListFile());

  using Steps = std::function<void(TFormAddGame&)>;
  const Steps toRun = [](TFormAddGame& f) { Click(f.form()->BitBtnNextStart); };
  const Steps toNoProcess = [&](TFormAddGame& f) {
    toRun(f);
    Click(f.form()->BitBtnNextRunGame);
  };
  const Steps toList = [&](TFormAddGame& f) {
    toRun(f);
    f.EndProcesses.Add("cancel-" + tag + ".exe");
    Click(f.form()->BitBtnNextRunGame);
    f.form()->ListBoxDiffProcesses->setCurrentRow(0);
  };
  const Steps toFolder = [&](TFormAddGame& f) {
    toList(f);
    Click(f.form()->BitBtnNextListProcess);
  };
  const Steps toName = [&](TFormAddGame& f) {
    toFolder(f);
    QDir().mkpath(env.Home() + "/saves/cancelled");
    f.form()->LabeledEditSaveFolder->setText(env.Home() + "/saves/cancelled");
    Click(f.form()->BitBtnNextSaveFolder);
  };
  struct Case {
    const char* page;
    Steps steps;
    std::function<void(TFormAddGame&)> leave;
  } cases[] = {
      {"start, Cancel", [](TFormAddGame&) {}, [](TFormAddGame& f) { Click(f.form()->BitBtnCancelStart); }},
      {"run, Escape", toRun, [](TFormAddGame& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
      {"no process, Cancel", toNoProcess, [](TFormAddGame& f) { Click(f.form()->BitBtnCancelNoProcess); }},
      {"list, close box", toList, [](TFormAddGame& f) { f.close(); }},
      {"folder, Escape", toFolder, [](TFormAddGame& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
      {"name, close box", toName, [](TFormAddGame& f) { f.close(); }},
  };
  for (const Case& c : cases) {
    QWidget* page = nullptr;
    EXPECT_TRUE(Drive<TFormAddGame>([&] { main->MenuItemAddGameClick(); },
                                    [&](TFormAddGame& f) {
                                      c.steps(f);
                                      page = f.CurrentPage;
                                      c.leave(f);
                                    }))
        << c.page;
    EXPECT_NE(page, nullptr) << c.page;
    EXPECT_EQ(main->State.GameList.size(), 1) << c.page;
    EXPECT_EQ(TempEnv::ReadFile(ListFile()), fileBefore) << c.page;
  }
  EXPECT_TRUE(main->findChildren<TFormAddGame*>().isEmpty());  // each wizard was destroyed

  const QString game = "Finish-" + tag + ".EXE";
  ASSERT_TRUE(Drive<TFormAddGame>([&] { main->MenuItemAddGameClick(); },
                                  [&](TFormAddGame& f) {
                                    toRun(f);
                                    f.EndProcesses.Add(game);
                                    Click(f.form()->BitBtnNextRunGame);
                                    f.form()->ListBoxDiffProcesses->setCurrentRow(0);
                                    Click(f.form()->BitBtnNextListProcess);
                                    f.form()->LabeledEditSaveFolder->setText("~/saves/finish/");
                                    Answer(&f, "Sí");  // made now, so the first backup finds it
                                    Click(f.form()->BitBtnNextSaveFolder);
                                    f.form()->LabeledEditGameName->setText("Finish Line");
                                    Click(f.form()->BitBtnFinishGameName);
                                  }));
  AppState reloaded;
  reloaded.Config = main->State.Config;
  LoadGameList(reloaded);
  ASSERT_EQ(reloaded.GameList.size(), 2);
  const RGameList& g = reloaded.GameList[1];
  EXPECT_EQ(std::make_tuple(g.Name, g.Process, g.SaveFolder, g.LastSave, g.Enabled),
            std::make_tuple(QString("Finish Line"), game, env.Home() + "/saves/finish", 0.0, true));
  EXPECT_TRUE(QFileInfo(env.Home() + "/saves/finish").isDir());
  EXPECT_EQ(reloaded.GameList[0].Name, "Old");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(AddGameTest, TheTemplateListIsAskedForFirstOnlyWhenItsAutomaticCheckIsOn) {
  StartMain();
  QDir().mkpath(env.Path("www"));
  TestHttpServer server(env.Path("www").toStdString());
  server.Route("/gamelist.cfg", 200, "SERVER_VERSION=1.0.0.0\n");
  RConfig& c = main->State.Config;
  c.UpdateTemplatesURL = QString::fromStdString(server.Url("/gamelist.cfg"));
  c.UpdateEnabled = c.AutoUpdateEnabled = true;
  for (const bool autoList : {false, true}) {
    c.AutoUpdateList = autoList;
    const size_t before = server.Requests().size();
    size_t duringWizard = 0;
    Drive<TFormAddGame>([&] { main->MenuItemAddGameClick(); },
                        [&](TFormAddGame& f) {
                          duringWizard = server.Requests().size() - before;
                          f.reject();
                        });
    EXPECT_EQ(duringWizard, autoList ? 1u : 0u) << autoList;
  }
}

TEST_F(AddGameTest, AProcessAnotherGameUsesIsRefusedNamingThatGame) {
  WriteGameList("[Main]\nGameCount=1\n[g0]\nName=Old Game\nProcess=dup.exe\nSaveFolder=/s\nEnabled=1\n");
  StartMain();
  ASSERT_TRUE(Drive<TFormAddGame>([&] { main->MenuItemAddGameClick(); },
                                  [&](TFormAddGame& f) {
                                    Click(f.form()->BitBtnNextStart);
                                    f.EndProcesses.Add("DUP.exe");  // letter case aside, the same process
                                    f.EndProcesses.Add("fresh-" + tag + ".exe");
                                    Click(f.form()->BitBtnNextRunGame);
                                    f.form()->ListBoxDiffProcesses->setCurrentRow(
                                        Candidates(f).indexOf("DUP.exe"));
                                    QString text;
                                    Answer(&f, "Aceptar", &text);
                                    Click(f.form()->BitBtnNextListProcess);
                                    EXPECT_TRUE(text.contains("\"DUP.exe\"") && text.contains("\"Old Game\""))
                                        << text.toStdString();
                                    EXPECT_EQ(f.CurrentPage, f.form()->PanelListProcess);
                                    f.form()->ListBoxDiffProcesses->setCurrentRow(
                                        Candidates(f).indexOf("fresh-" + tag + ".exe"));
                                    Click(f.form()->BitBtnNextListProcess);
                                    EXPECT_EQ(f.CurrentPage, f.form()->PanelSaveFolder);
                                    QDir().mkpath(env.Home() + "/saves/fresh");
                                    f.form()->LabeledEditSaveFolder->setText(env.Home() + "/saves/fresh");
                                    Click(f.form()->BitBtnNextSaveFolder);
                                    Click(f.form()->BitBtnFinishGameName);
                                  }));
  ASSERT_EQ(main->State.GameList.size(), 2);
  EXPECT_EQ(main->State.GameList[1].Process, "fresh-" + tag + ".exe");
}
