// The manage-games dialog and the templates window, opened from the main window's menu and driven
// through their real controls; restores and deletions act on real archives in the cloud folder.
#include <QAccessible>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "app/unitgametemplates.h"
#include "app/unitmanagegames.h"
#include "common/archivename.h"
#include "common/typedpath.h"
#include "engine/backup.h"
#include "engine/gameliststore.h"
#include "engine/longjob.h"
#include "gamewindowstest.h"
#include "support/eventloop.h"
#include "support/keyboardwalk.h"
#include "ui_unitgametemplates.h"
#include "ui_unitmanagegames.h"

namespace {
TDateTime At(int h, int mi) { return EncodeDateTime({2024, 6, 1, h, mi, 0, 0}); }

void Click(QPushButton* b) {
  ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
  QTest::mouseClick(b, Qt::LeftButton);
}
void ClickRow(QTreeWidget* list, int row) {
  const QRect r = list->visualItemRect(list->topLevelItem(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}
void ClickEntry(QListWidget* list, int entry, Qt::KeyboardModifiers mods = {}) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualItemRect(list->item(entry)).center());
}
QStringList Entries(QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}
// Types text as a user would (ASCII only).
void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  QTest::keyClicks(edit, text);
}

class ManageGamesTest : public GameWindowsTest {
 protected:
  void SetUp() override {
    GameWindowsTest::SetUp();
    QByteArray ini = "[Main]\nGameCount=3\n";
    const char* names[] = {"Uno", "Dos", "Tres"};
    for (int i = 0; i < 3; ++i) {
      const QString n = names[i];
      ini += QStringLiteral("[g%1]\nName=%2\nProcess=%3.exe\nSaveFolder=%4\nEnabled=1\n")
                 .arg(i)
                 .arg(n, n.toLower(), Save(i))
                 .toUtf8();
      TempEnv::WriteFile(Save(i) + "/slot.sav", n.toUtf8());
    }
    WriteGameList(ini);
  }
  void TearDown() override {
    SetClockForTesting({});
    GameWindowsTest::TearDown();
  }
  QString Save(int game) const { return env.Path("saves/" + QString::number(game)); }
  QString Archive(const QString& process, TDateTime time) const {
    return cloud + u'/' + BackupFileName(process, time);
  }
  // A real backup of the save folder as it is now, made at time; the sweep then lists it.
  // Each backup holds a session of its own: a folder as its last backup left it makes no archive.
  void BackUpAt(int game, TDateTime time) {
    SetClockForTesting([time] { return time; });
    TempEnv::WriteFile(main->State.GameList[game].SaveFolder + "/session.sav", DateTimeToStr(time).toUtf8());
    BackupGame(main->State, game);
  }
  bool Manage(const std::function<void(TFormManageGames&)>& user) {
    return Drive<TFormManageGames>([&] { main->MenuItemManageGamesClick(); }, user);
  }
  // Whether a click opened any modal window (a question).
  bool AsksOnClick(QWidget* dialog, QPushButton* button) {
    bool asked = false;
    QTimer* watch = AnswerNextModal(
        [&](QWidget* w) {
          asked = true;
          w->close();
        },
        dialog);
    Click(button);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!asked) delete watch;
    return asked;
  }
};
}  // namespace

TEST_F(ManageGamesTest, RemovingTheMiddleGameTakesEffectOnOkOnly) {
  StartMain();
  const QByteArray before = TempEnv::ReadFile(ListFile());
  for (const bool ok : {false, true}) {
    ASSERT_TRUE(Manage([&](TFormManageGames& d) {
      auto* ui = d.form();
      EXPECT_FALSE(ui->PanelGameDetails->isVisible());
      ClickRow(ui->ListView, 1);
      ASSERT_TRUE(ui->PanelGameDetails->isVisible());
      EXPECT_EQ(ui->LabeledEditName->text(), "Dos");
      QString question;
      Answer(&d, "No", &question);
      Click(ui->BitBtnDelete);
      EXPECT_EQ(question, "¿Estás seguro de querer quitar el juego de la lista?");
      EXPECT_EQ(ui->ListView->topLevelItemCount(), 3);
      Answer(&d, "Sí");
      Click(ui->BitBtnDelete);
      ASSERT_EQ(ui->ListView->topLevelItemCount(), 2);
      // Nothing is left to act on the removed game.
      EXPECT_TRUE(ui->ListView->selectedItems().isEmpty());
      EXPECT_FALSE(ui->PanelGameDetails->isVisible());
      // A backup made by the engine meanwhile; each pass a later one than the row shows.
      main->State.GameList[2].LastSave = At(21, ok ? 50 : 45);
      Click(ok ? ui->BitBtnOk : ui->BitBtnCancel);
    }));
    if (!ok) {
      EXPECT_EQ(main->State.GameList.size(), 3);
      EXPECT_EQ(TempEnv::ReadFile(ListFile()), before);
    }
  }
  AppState reloaded;
  reloaded.Config = main->State.Config;
  LoadGameList(reloaded);
  ASSERT_EQ(reloaded.GameList.size(), 2);
  EXPECT_EQ(reloaded.GameList[0].Name, "Uno");
  EXPECT_EQ(reloaded.GameList[1].Name, "Tres");
  EXPECT_EQ(reloaded.GameList[1].LastSave, At(21, 50));
  EXPECT_EQ(reloaded.GameList[0].LastSave, 0.0);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(ManageGamesTest, AnEditedRowIsMarkedAndItsBackupsCanNoLongerBeTouched) {
  StartMain();
  ASSERT_TRUE(Manage([&](TFormManageGames& d) {
    auto* ui = d.form();
    QTreeWidget* list = ui->ListView;
    EXPECT_EQ(list->topLevelItem(2)->text(2), "Nunca");
    ClickRow(list, 1);
    EXPECT_TRUE(ui->BitBtnRestoreBackup->isEnabled());
    QTest::mouseClick(ui->LabelEnabled, Qt::LeftButton);  // the tick's caption ticks it too
    EXPECT_EQ(list->topLevelItem(1)->text(1), "No");
    EXPECT_TRUE(ui->BitBtnRestoreBackup->isEnabled());  // switching off is no edit
    EXPECT_TRUE(ui->BitBtnDeleteBackup->isEnabled());
    EXPECT_EQ(d.Rows()[1].Edited, "N");

    Type(ui->LabeledEditProcess, "-x64");
    EXPECT_EQ(list->topLevelItem(1)->text(4), "dos.exe-x64");
    EXPECT_EQ(d.Rows()[1].Edited, "Y");
    EXPECT_FALSE(ui->BitBtnRestoreBackup->isEnabled());
    EXPECT_FALSE(ui->BitBtnDeleteBackup->isEnabled());
    ClickRow(list, 0);
    EXPECT_TRUE(ui->BitBtnRestoreBackup->isEnabled());
    EXPECT_EQ(d.Rows()[0].Edited, "N");  // filling the edits is no edit either
    Type(ui->LabeledEditName, " I");
    Type(ui->LabeledEditSaveFolder, "/more");
    ClickRow(list, 1);
    EXPECT_FALSE(ui->BitBtnRestoreBackup->isEnabled());
    Answer(&d, "Sí");  // the changed folder is not there yet: made now
    Click(ui->BitBtnOk);
  }));
  EXPECT_TRUE(QFileInfo(Save(0) + "/more").isDir());
  const TGameList& g = main->State.GameList;
  ASSERT_EQ(g.size(), 3);
  EXPECT_EQ(std::make_tuple(g[0].Name, g[0].SaveFolder),
            std::make_tuple(QString("Uno I"), Save(0) + "/more"));
  EXPECT_EQ(std::make_tuple(g[1].Process, g[1].Enabled), std::make_tuple(QString("dos.exe-x64"), false));
  EXPECT_EQ(g[2].Name, "Tres");
}

TEST_F(ManageGamesTest, OkRefusesAnEditedProcessThatAnotherGameUsesNamingThatGame) {
  StartMain();
  ASSERT_TRUE(Manage([&](TFormManageGames& d) {
    auto* ui = d.form();
    ClickRow(ui->ListView, 1);
    ui->LabeledEditProcess->selectAll();
    QTest::keyClick(ui->LabeledEditProcess, Qt::Key_Backspace);
    Type(ui->LabeledEditProcess, "UNO.exe");
    QString text;
    Answer(&d, "Aceptar", &text);
    Click(ui->BitBtnOk);
    EXPECT_TRUE(text.contains("\"UNO.exe\"") && text.contains("\"Uno\"")) << text.toStdString();
    EXPECT_TRUE(d.isVisible());
    Type(ui->LabeledEditProcess, "-2");
    Click(ui->BitBtnOk);
  }));
  ASSERT_EQ(main->State.GameList.size(), 3);
  EXPECT_EQ(main->State.GameList[1].Process, "UNO.exe-2");
}

TEST_F(ManageGamesTest, AChangedSaveFolderIsExpandedAndMustExistBeforeOk) {
  StartMain();
  QDir().mkpath(env.Home() + "/Saves/Uno");
  const QByteArray before = TempEnv::ReadFile(ListFile());
  struct Step {
    QString typed;   // into the second row's folder
    QString answer;  // to the message that OK raises; empty: none expected
    bool closes;
  };
  const Step steps[] = {
      {"saves/relative", "Aceptar", false},   // refused: read against no known folder
      {"~/Saves/Nueva", "No", false},         // not created: the dialog stays
      {"  ~/Saves/Uno ", "", true},           // exists: no question
  };
  ASSERT_TRUE(Manage([&](TFormManageGames& d) {
    auto* ui = d.form();
    for (const Step& step : steps) {
      SCOPED_TRACE(step.typed.toStdString());
      ClickRow(ui->ListView, 1);
      ui->LabeledEditSaveFolder->setText(step.typed);
      QString text;
      QTimer* watch = step.answer.isEmpty() ? nullptr : Answer(&d, step.answer, &text);
      Click(ui->BitBtnOk);
      EXPECT_EQ(d.isVisible(), !step.closes);
      if (watch) EXPECT_TRUE(text.contains(ExpandTypedPath(step.typed))) << text.toStdString();
      if (!step.closes) EXPECT_EQ(ui->ListView->currentItem(), ui->ListView->topLevelItem(1));
    }
  }));
  EXPECT_FALSE(QFileInfo::exists(env.Home() + "/Saves/Nueva"));
  EXPECT_EQ(main->State.GameList[1].SaveFolder, env.Home() + "/Saves/Uno");
  EXPECT_NE(TempEnv::ReadFile(ListFile()), before);
}

TEST_F(ManageGamesTest, RestoringTakesExactlyOneBackupAndReplacesTheSaveFolder) {
  StartMain();
  BackUpAt(0, At(10, 0));
  TempEnv::WriteFile(Save(0) + "/slot.sav", "second");
  BackUpAt(0, At(11, 0));
  TempEnv::WriteFile(Save(0) + "/slot.sav", "live");
  TempEnv::WriteFile(Save(0) + "/new.sav", "made after the last backup");
  main->CheckCloudFolder();
  ASSERT_EQ(main->State.GameList[0].Backups.size(), 2);

  ASSERT_TRUE(Manage([&](TFormManageGames& d) {
    auto* ui = d.form();
    ClickRow(ui->ListView, 0);
    QListWidget* backups = ui->ListBoxBackups;
    ASSERT_EQ(Entries(backups).size(), 2);
    const int first = Entries(backups).indexOf(DateTimeToStr(At(10, 0)));
    ASSERT_GE(first, 0);
    EXPECT_FALSE(AsksOnClick(&d, ui->BitBtnRestoreBackup));  // none selected
    ClickEntry(backups, 0);
    ClickEntry(backups, 1, Qt::ControlModifier);
    ASSERT_EQ(backups->selectedItems().size(), 2);
    EXPECT_FALSE(AsksOnClick(&d, ui->BitBtnRestoreBackup));  // two selected
    ClickEntry(backups, first);
    ASSERT_EQ(backups->selectedItems().size(), 1);
    QString question;
    Answer(&d, "Sí", &question);
    Click(ui->BitBtnRestoreBackup);
    EXPECT_TRUE(question.contains(DateTimeToStr(At(10, 0)))) << question.toStdString();
    // The older state is back, but the last backup time never moves back: the next backup must
    // still be stamped after the 11:00 state this computer held.
    EXPECT_EQ(ui->ListView->topLevelItem(0)->text(2), DateTimeToStr(At(11, 0)));
    Click(ui->BitBtnCancel);  // a restore is not undone
  }));
  EXPECT_EQ(TempEnv::ReadFile(Save(0) + "/slot.sav"), "Uno");
  EXPECT_FALSE(QFileInfo::exists(Save(0) + "/new.sav"));
  EXPECT_EQ(main->State.GameList[0].LastSave, At(11, 0));
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// While the restore runs, events go on: nothing of the dialog may act on the game meanwhile, and
// the row it restored is found again afterwards.
TEST_F(ManageGamesTest, NothingCanRemoveTheGameWhileItsRestoreRuns) {
  StartMain();
  BackUpAt(0, At(10, 0));
  TempEnv::WriteFile(Save(0) + "/slot.sav", "live");
  main->CheckCloudFolder();
  std::atomic<bool> release{false};
  SetLongJobGateForTesting([&] {
    while (!release.load()) std::this_thread::yield();
  });
  const auto ungate = qScopeGuard([&] {
    release = true;
    SetLongJobGateForTesting({});
  });

  ASSERT_TRUE(Manage([&](TFormManageGames& d) {
    auto* ui = d.form();
    ClickRow(ui->ListView, 0);
    ClickEntry(ui->ListBoxBackups, 0);
    int removalsAsked = 0;
    // Acts once the restore has begun: as a user would, "Borrar" then "Sí", and OK.
    auto* during = new QTimer(&d);
    QObject::connect(during, &QTimer::timeout, [&, during] {
      if (!main->State.Working) return;
      during->stop();
      for (QPushButton* button : {ui->BitBtnDelete, ui->BitBtnDeleteBackup}) {
        QPointer<QTimer> yes = Answer(&d, "Sí");
        QTest::mouseClick(button, Qt::LeftButton);
        if (yes && yes->isActive())
          delete yes;
        else
          ++removalsAsked;
      }
      QTest::mouseClick(ui->BitBtnOk, Qt::LeftButton);
      release = true;
    });
    during->start(5);
    Answer(&d, "Sí");
    Click(ui->BitBtnRestoreBackup);
    EXPECT_EQ(removalsAsked, 0);
    EXPECT_EQ(ui->ListView->topLevelItemCount(), 3);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(ui->ListView->topLevelItem(0)->text(2), DateTimeToStr(At(10, 0)));
    Click(ui->BitBtnCancel);
  }));
  EXPECT_EQ(TempEnv::ReadFile(Save(0) + "/slot.sav"), "Uno");
  EXPECT_TRUE(QFileInfo::exists(Archive("uno.exe", At(10, 0))));
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(ManageGamesTest, DeletingBackupsRemovesExactlyTheSelectedArchives) {
  StartMain();
  const TDateTime times[] = {At(9, 0), At(10, 0), At(11, 0)};
  for (const TDateTime t : times) BackUpAt(1, t);
  BackUpAt(0, At(9, 0));
  main->CheckCloudFolder();

  ASSERT_TRUE(Manage([&](TFormManageGames& d) {
    auto* ui = d.form();
    ClickRow(ui->ListView, 1);
    QListWidget* backups = ui->ListBoxBackups;
    const QStringList shown = Entries(backups);
    ASSERT_EQ(shown.size(), 3);
    ClickEntry(backups, shown.indexOf(DateTimeToStr(times[0])));
    ClickEntry(backups, shown.indexOf(DateTimeToStr(times[2])), Qt::ControlModifier);
    QString question;
    Answer(&d, "No", &question);
    Click(ui->BitBtnDeleteBackup);
    EXPECT_TRUE(question.startsWith("¿Quieres borrar las copias de seguridad seleccionadas?"));
    EXPECT_EQ(Entries(backups).size(), 3);
    Answer(&d, "Sí");
    Click(ui->BitBtnDeleteBackup);
    EXPECT_EQ(Entries(backups), QStringList({DateTimeToStr(times[1])}));
    Click(ui->BitBtnCancel);  // deletions are not undone
  }));
  EXPECT_FALSE(QFileInfo::exists(Archive("dos.exe", times[0])));
  EXPECT_TRUE(QFileInfo::exists(Archive("dos.exe", times[1])));
  EXPECT_FALSE(QFileInfo::exists(Archive("dos.exe", times[2])));
  EXPECT_TRUE(QFileInfo::exists(Archive("uno.exe", At(9, 0))));
  EXPECT_EQ(main->State.GameList[1].Backups, QList<TDateTime>({times[1]}));
}

TEST_F(ManageGamesTest, AnArchiveThatVanishedIsReportedAndNothingIsRestored) {
  StartMain();
  BackUpAt(2, At(12, 0));
  TempEnv::WriteFile(Save(2) + "/slot.sav", "live");
  main->CheckCloudFolder();
  QFile::remove(Archive("tres.exe", At(12, 0)));  // another computer deleted it

  ASSERT_TRUE(Manage([&](TFormManageGames& d) {
    auto* ui = d.form();
    ClickRow(ui->ListView, 2);
    ClickEntry(ui->ListBoxBackups, 0);
    Answer(&d, "Sí");
    QString message;
    // The question is answered first; then the message comes.
    QTimer::singleShot(0, [&] { Answer(&d, "Aceptar", &message); });
    Click(ui->BitBtnRestoreBackup);
    EXPECT_TRUE(message.startsWith("Esta copia de seguridad ya no está en la carpeta de la nube:"))
        << message.toStdString();
    EXPECT_TRUE(message.contains(BackupFileName("tres.exe", At(12, 0))));
    EXPECT_EQ(ui->ListBoxBackups->count(), 0);
    Click(ui->BitBtnOk);
  }));
  EXPECT_EQ(TempEnv::ReadFile(Save(2) + "/slot.sav"), "live");
  EXPECT_EQ(main->State.GameList[2].LastSave, At(12, 0));
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// The two questions that act on the cloud folder say what they do, and the one that cannot be
// undone waits for a deliberate "Sí".
TEST_F(ManageGamesTest, TheArchiveQuestionsSayWhatHappensAndDeletingDefaultsToNo) {
  StartMain();
  BackUpAt(1, At(9, 30));
  main->CheckCloudFolder();
  const QString when = DateTimeToStr(At(9, 30));
  const struct {
    const char* button;
    QString text;
    const char* defaultButton;
    Qt::Key answer;
  } cases[] = {
      {"BitBtnRestoreBackup",
       QStringLiteral("Las partidas de la carpeta actual se sustituirán por las de la copia de seguridad de «Dos» "
                      "del %1. Antes se guarda una copia local de la carpeta actual, y puedes deshacer la "
                      "restauración con Juegos > Deshacer la última restauración.\n¿Quieres restaurar esta copia "
                      "de seguridad?")
           .arg(when),
       "Sí", Qt::Key_Escape},
      {"BitBtnDeleteBackup",
       QStringLiteral("¿Quieres borrar las copias de seguridad seleccionadas?\nSe borran de la carpeta de la nube, "
                      "y por tanto de todos los ordenadores que la sincronizan. No se puede deshacer."),
       "No", Qt::Key_Return},
  };
  ASSERT_TRUE(Manage([&](TFormManageGames& d) {
    auto* ui = d.form();
    ClickRow(ui->ListView, 1);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.button);
      ClickEntry(ui->ListBoxBackups, 0);
      QString text, byDefault;
      AnswerNextModal(
          [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            byDefault = box->defaultButton() ? box->defaultButton()->text().remove('&') : QString();
            QTest::keyClick(box, c.answer);
          },
          &d);
      Click(d.findChild<QPushButton*>(c.button));
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(byDefault, c.defaultButton);
    }
    Click(ui->BitBtnCancel);
  }));
  // Enter chose "No" and kept the archive.
  EXPECT_TRUE(QFileInfo::exists(Archive("dos.exe", At(9, 30))));
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// The newest archive comes first, and archives made or synced while the dialog is open are listed
// without another sweep, the user's selection kept.
TEST_F(ManageGamesTest, ArchivesAreListedNewestFirstAndFollowTheCloudFolder) {
  StartMain();
  for (const TDateTime t : {At(10, 0), At(8, 0), At(9, 0)}) BackUpAt(1, t);
  // No sweep: opening the dialog reads the cloud folder.
  ASSERT_TRUE(Manage([&](TFormManageGames& d) {
    auto* ui = d.form();
    ClickRow(ui->ListView, 1);
    QListWidget* backups = ui->ListBoxBackups;
    EXPECT_EQ(Entries(backups),
              QStringList({DateTimeToStr(At(10, 0)), DateTimeToStr(At(9, 0)), DateTimeToStr(At(8, 0))}));
    ClickEntry(backups, 1);

    // A backup made by the poll while the dialog is open: its end says so at once.
    BackUpAt(1, At(11, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(Entries(backups).value(0), DateTimeToStr(At(11, 0)));
    // The sync client brings one that no job of ours made: the folder's change shows it.
    const auto ended = std::exchange(main->State.JobEnded, nullptr);
    BackUpAt(1, At(12, 0));
    main->State.JobEnded = ended;
    EXPECT_TRUE(WaitFor([&] { return Entries(backups).size() == 5; }));
    EXPECT_EQ(Entries(backups),
              QStringList({DateTimeToStr(At(12, 0)), DateTimeToStr(At(11, 0)), DateTimeToStr(At(10, 0)),
                           DateTimeToStr(At(9, 0)), DateTimeToStr(At(8, 0))}));
    ASSERT_EQ(backups->selectedItems().size(), 1);
    EXPECT_EQ(backups->selectedItems().first()->text(), DateTimeToStr(At(9, 0)));
    Click(ui->BitBtnCancel);
  }));
}

// No heading is cut, whatever the length of the texts in its column.
TEST_F(ManageGamesTest, EveryColumnIsAsWideAsItsHeading) {
  StartMain();
  TFormManageGames d(main->State, [](qint32, qint32) {});
  d.show();
  QTreeWidget* list = d.form()->ListView;
  for (int c = 0; c < list->columnCount(); ++c) {
    if (list->isColumnHidden(c)) continue;
    SCOPED_TRACE(list->headerItem()->text(c).toStdString());
    EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c));
  }
}

TEST_F(ManageGamesTest, AnEmptyListOpensAndIsSaved) {
  WriteGameList("");
  StartMain();
  ASSERT_TRUE(Manage([&](TFormManageGames& d) {
    EXPECT_EQ(d.form()->ListView->topLevelItemCount(), 0);
    QTest::keyClick(d.form()->ListView, Qt::Key_Return);  // Enter is OK
  }));
  EXPECT_TRUE(main->State.GameList.isEmpty());
  EXPECT_TRUE(TempEnv::ReadFile(ListFile()).contains("GameCount=0"));
}

TEST_F(ManageGamesTest, EveryControlHasANameForScreenReaders) {
  StartMain();
  TFormManageGames d(main->State, [](qint32, qint32) {});
  d.show();
  ClickRow(d.form()->ListView, 0);
  TFormGameTemplates t(main->SQLite3Conn);
  t.show();
  for (QWidget* window : {static_cast<QWidget*>(&d), static_cast<QWidget*>(&t)}) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
          !qobject_cast<QAbstractItemView*>(w))
        continue;
      if (qobject_cast<QAbstractItemView*>(w->parentWidget())) continue;  // a view's own parts
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      ASSERT_NE(a, nullptr);
      EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
    }
  }
}

TEST_F(ManageGamesTest, TheTemplatesWindowShowsAnEmptyGridAndCreatesNoDatabase) {
  StartMain();
  // The SQLite driver waits for the templates window.
  EXPECT_FALSE(main->SQLite3Conn.Registered());
  EXPECT_FALSE(QSqlDatabase::contains(main->SQLite3Conn.ConnectionName()));
  const QString file = env.Work() + "/GameTemplates.sqlite3";
  for (const bool exists : {false, true}) {
    if (exists) TempEnv::WriteFile(file, "not touched");
    ASSERT_TRUE(Drive<TFormGameTemplates>([&] { main->MenuItemTemplatesClick(); },
                                          [&](TFormGameTemplates& t) {
                                            EXPECT_EQ(t.windowTitle(), "Plantillas de juegos");
                                            // In place of a bare grid: why it is empty, and whence
                                            // templates come.
                                            const QString why = t.form()->LabelEmpty->text();
                                            EXPECT_TRUE(t.form()->LabelEmpty->isVisible());
                                            EXPECT_TRUE(why.startsWith("Todavía no hay plantillas de juegos."));
                                            EXPECT_TRUE(why.contains("«Plantillas de juegos» (Configuración, "
                                                                     "pestaña Actualizaciones)"));
                                            EXPECT_FALSE(t.form()->DBGrid1->isVisible());
                                            EXPECT_FALSE(t.form()->DBNavigator1->isVisible());
                                            EXPECT_EQ(t.form()->DBGrid1->model()->rowCount(), 0);
                                            EXPECT_EQ(t.form()->DBGrid1->model()->columnCount(), 0);
                                            for (auto* b :
                                                 t.form()->DBNavigator1->findChildren<QToolButton*>())
                                              EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
                                            QTest::keyClick(&t, Qt::Key_Escape);
                                          }));
    EXPECT_EQ(QFileInfo::exists(file), exists);
    if (exists) {
      EXPECT_EQ(TempEnv::ReadFile(file), "not touched");
    }
  }
  EXPECT_TRUE(QSqlDatabase::contains(main->SQLite3Conn.ConnectionName()));
  EXPECT_FALSE(main->SQLite3Conn.Database().isOpen());
  EXPECT_FALSE(main->SQLTrans.Active);
  EXPECT_TRUE(main->GameTemplates.isEmpty());
}

// The keyboard alone: Tab into the list lands on a row without choosing it; Down chooses the row
// it lands on, so its details show, also in a list of one game where Down cannot move.
TEST_F(ManageGamesTest, DownSelectsTheRowItLandsOnAndShowsItsDetails) {
  StartMain();
  for (const int games : {1, 3}) {
    SCOPED_TRACE(games);
    AppState state = main->State;
    state.GameList = state.GameList.mid(0, games);
    TFormManageGames d(state, {}, main);
    ShowActive(&d);
    QTreeWidget* list = d.form()->ListView;
    list->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(d.form()->PanelGameDetails->isVisible()) << "no game chosen yet";
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_TRUE(list->currentItem()->isSelected());
    EXPECT_TRUE(d.form()->PanelGameDetails->isVisible());
    EXPECT_EQ(d.form()->LabeledEditName->text(), games == 1 ? "Uno" : "Dos");
  }
}

// Screen readers read a table's columns, hidden ones too: the list has only the columns it shows.
TEST_F(ManageGamesTest, TheListOffersScreenReadersOnlyTheColumnsItShows) {
  StartMain();
  TFormManageGames d(main->State, {}, main);
  d.show();
  QTreeWidget* list = d.form()->ListView;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
  ASSERT_TRUE(table && table->tableInterface());
  QStringList read;
  for (int c = 0; c < table->tableInterface()->columnCount(); ++c) {
    EXPECT_FALSE(list->isColumnHidden(c)) << c;
    read << table->tableInterface()->columnDescription(c);
  }
  EXPECT_EQ(read, (QStringList{"Nombre", "Activo", "Fecha última copia de seguridad",
                               "Carpeta partidas guardadas", "Proceso"}));
}
