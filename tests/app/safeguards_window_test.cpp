// The safeguards as the user meets them: the restore question's warning in a real message box,
// and "Deshacer la última restauración" in the main window's menu, also after a restart.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "app/messageprompts.h"
#include "app/unitmain.h"
#include "common/archivename.h"
#include "common/datetimetext.h"
#include "engine/restore.h"
#include "engine/safetysnapshots.h"
#include "engine/unsyncedchanges.h"
#include "engine/zip/zipwriter.h"
#include "support/modalanswer.h"
#include "support/tempenv.h"
#include "ui_unitmain.h"
#include "widgets/guardedapplication.h"
#include "widgets/shutdown.h"

namespace {
struct Seen {
  QString caption, text, defaultButton;
};

// Answers the next message box with a key (Enter, Escape) or by clicking the button named press.
void AnswerWith(Seen& seen, const QString& press, int key = 0) {
  AnswerNextModal([&seen, press, key](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    seen = {box->windowTitle(), box->text(), box->defaultButton() ? box->defaultButton()->text().remove(u'&') : QString()};
    if (key) {
      QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(box, &event);
    } else {
      ClickButton(box, press);
    }
  });
}

void SetTime(const QString& path, TDateTime time) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(ToQDateTime(time), QFileDevice::FileModificationTime));
}

TDateTime At(int d, int h) { return EncodeDateTime({2026, 3, d, h, 0, 0, 0}); }
}  // namespace

TEST(SafeguardPrompts, TheWarningQuestionDefaultsToNoForEnterAndEscape) {
  struct Case {
    const char* what;
    QString press;
    int key;
    bool expected;
  };
  const Case cases[] = {{"Enter", "", Qt::Key_Return, false},
                        {"Escape", "", Qt::Key_Escape, false},
                        {"No", "No", 0, false},
                        {"Sí", "Sí", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessagePrompts prompts(nullptr, {});
    Seen seen;
    AnswerWith(seen, c.press, c.key);
    EXPECT_EQ(prompts.AskYesNoDefaultNo("Restaurar copia de seguridad", "¿Restaurar?"), c.expected);
    EXPECT_EQ(seen.defaultButton, "No");
  }
  // The ordinary question keeps "Sí" under Enter.
  MessagePrompts prompts(nullptr, {});
  Seen seen;
  AnswerWith(seen, "", Qt::Key_Return);
  EXPECT_TRUE(prompts.AskYesNo("Restaurar copia de seguridad", "¿Restaurar?"));
  EXPECT_EQ(seen.defaultButton, "Sí");
}

class SafeguardWindowTest : public TempEnvTest {
 protected:
  void SetUp() override {
    Shutdown::ResetForTests();
    TFormMain::TrayHostAvailable = [] { return true; };
    GuardedApplication::SetErrorReporter([this](const QString& text) { errors << text; });
    QDir().mkpath(cloud);
    // A's newer archive has arrived in the cloud folder.
    TempEnv::WriteFile(env.Path("a/slot.sav"), "A's level 12");
    WriteArchive(cloud + u'/' + BackupFileName("game.exe", At(2, 20)),
                 {ZipSource(QStringLiteral("slot.sav"), env.Path("a/slot.sav"))});
    // B backed up on day 1 at 10:00, then played without a backup.
    TempEnv::WriteFile(save + "/slot.sav", "B's level 9, unsaved");
    SetTime(save + "/slot.sav", At(1, 11));
    TempEnv::WriteFile(env.Work() + "/Sorvane.ini",
                       QStringLiteral("[Cloud]\nFolder=%1\n[Misc]\nDevVerWarning=0\n").arg(cloud).toUtf8());
    TempEnv::WriteFile(
        env.ConfigHome() + "/Sorvane/SorvaneList.ini",
        QStringLiteral("[Main]\nGameCount=1\n[g0]\nName=Game\nProcess=game.exe\nSaveFolder=%1\n"
                       "LastSave=%2\nEnabled=1\n")
            .arg(save, DateTimeToStr(At(1, 10)))
            .toUtf8());
  }
  void TearDown() override {
    delete form;
    GuardedApplication::SetErrorReporter({});
    Shutdown::ResetForTests();
    TFormMain::TrayHostAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  }
  bool UndoEnabled() {
    emit form->form()->MenuItemGames->aboutToShow();
    return form->form()->MenuItemUndoRestore->isEnabled();
  }

  QString cloud = env.Path("cloud");
  QString save = env.Path("b/saves");
  QPointer<TFormMain> form;
  QStringList errors;
};

TEST_F(SafeguardWindowTest, WarnedYesThenUndoAfterARestartBringsBsEditBack) {
  Seen question;
  AnswerWith(question, "Sí");
  form = new TFormMain({"/IgnoreBadExePath"});
  EXPECT_EQ(question.caption, "Restaurar copia de seguridad");
  EXPECT_EQ(question.defaultButton, "No");
  EXPECT_TRUE(question.text.endsWith(UnsyncedChangesText("Game", At(1, 11)))) << question.text.toStdString();
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot.sav"), "A's level 12");
  EXPECT_TRUE(UndoEnabled());

  // A restart: the command is still there and undoes the restore.
  delete form;
  form = new TFormMain({"/IgnoreBadExePath"});  // not asked again: the archive was restored
  ASSERT_TRUE(UndoEnabled());
  const QList<TSafetySnapshot> copies = ListSafetySnapshots("game.exe");
  ASSERT_EQ(copies.size(), 1);
  Seen undo;
  AnswerWith(undo, "Sí");
  form->form()->MenuItemUndoRestore->trigger();
  EXPECT_EQ(undo.caption, "Deshacer la última restauración");
  EXPECT_TRUE(undo.text.contains("\"Game\"") && undo.text.contains(DateTimeText(copies[0].Time)))
      << undo.text.toStdString();
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot.sav"), "B's level 9, unsaved");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();

  // Without copies there is nothing to undo.
  QDir(SafetySnapshotsFolder()).removeRecursively();
  EXPECT_FALSE(UndoEnabled());
}

TEST_F(SafeguardWindowTest, EnterOnTheWarningRestoresNothing) {
  Seen question;
  AnswerWith(question, "", Qt::Key_Return);
  form = new TFormMain({"/IgnoreBadExePath"});
  EXPECT_EQ(question.defaultButton, "No");
  EXPECT_EQ(TempEnv::ReadFile(save + "/slot.sav"), "B's level 9, unsaved");
  EXPECT_FALSE(UndoEnabled());
}
