/*
 * Checks that a request to shut down ends the event loop, whether it comes before the loop starts
 * or while it runs, and that modal dialogs come back as cancelled while it is pending. The request
 * outlives the test that made it, so the fixture clears it before and after each one. The last
 * test makes no request and covers the ordinary answers of a message box, which the cancelled
 * result must be distinguishable from.
 */
#include "widgets/shutdown.h"

#include <gtest/gtest.h>

#include "support/eventloop.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/modalanswer.h"
#include "widgets/modal.h"

namespace {

class ShutdownTest : public testing::Test {
 protected:
  void SetUp() override { Shutdown::ResetForTests(); }
  void TearDown() override { Shutdown::ResetForTests(); }
};

TEST_F(ShutdownTest, ARequestMadeBeforeTheLoopRunsEndsItAtItsFirstTurn) {
  Shutdown::Request();
  EXPECT_TRUE(Shutdown::Pending());
  EXPECT_TRUE(LoopEndsByItself());
}

TEST_F(ShutdownTest, ARequestMadeWhileTheLoopRunsEndsIt) {
  QTimer::singleShot(10, [] { Shutdown::Request(); });
  EXPECT_TRUE(LoopEndsByItself());
}

// The counterpart of the two tests above, which would also pass if the loop ended for some other
// reason.
TEST_F(ShutdownTest, WithoutARequestTheLoopGoesOn) { EXPECT_FALSE(LoopEndsByItself(200)); }

TEST_F(ShutdownTest, WhilePendingTheHelpersReturnCancelledWithoutShowing) {
  Shutdown::Request();
  QDialog dialog;
  bool shown = false;
  QTimer poll;  // would answer a box that came up, so that a fault shows as a failure, not a hang
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      shown = true;
      w->close();
      if (auto* d = qobject_cast<QDialog*>(w)) d->done(QDialog::Accepted);
    }
  });
  poll.start(20);
  EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
  // The cancelled result is -1, which is no index of a button, so a caller can tell it from a
  // choice of "Sí" (0) or "No" (1).
  EXPECT_EQ(ShowMessageBox(nullptr, QMessageBox::Warning, "Sorvane", "text", {"Sí", "No"}, 1), -1);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ShutdownTest, WhilePendingADialogOpenedDirectlyClosesAtOnceAsCancelled) {
  Shutdown::Request();
  QDialog dialog;
  QTimer watchdog;  // accepting would show that the dialog waited for the user
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] { dialog.accept(); });
  watchdog.start(5000);
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  // A single-shot timer is inactive once it has fired, so a watchdog still active proves that
  // exec() returned by itself within the five seconds.
  EXPECT_TRUE(watchdog.isActive());
}

TEST_F(ShutdownTest, MessageBoxReturnsTheButtonChosenAndCarriesItsTexts) {
  struct Case {
    int press;  // index of the button to press; -1 for Escape, -2 for the window's close button
    int expected;
  };
  // Escape and the close button both give 0, the index passed as the last argument of the call
  // below, so leaving the box counts as "Aceptar" here.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 0}, {-2, 0}};
  for (const Case& c : cases) {
    QString caption, description, text;
    QStringList buttonNames;
    // The answer is arranged before the box is shown, because ShowMessageBox returns only when the
    // box has been closed.
    AnswerNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      caption = box->windowTitle();
      description = box->accessibleDescription();
      text = box->text();
      for (QAbstractButton* b : box->buttons()) buttonNames << b->accessibleName();
      if (c.press == -1) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &escape);
      } else if (c.press == -2) {
        box->close();
      } else {
        ClickButton(box, QStringList({"Aceptar", "Salir", "No volver a mostrar"})[c.press]);
      }
    });
    const int got = ShowMessageBox(nullptr, QMessageBox::Warning, "Sorvane", "línea 1\rlínea 2",
                                   {"Aceptar", "Salir", "No volver a mostrar"}, 0);
    EXPECT_EQ(got, c.expected) << "press " << c.press;
    EXPECT_EQ(caption, "Sorvane");
    // The text goes in with "\r" between its lines and is expected with "\n", both on screen and
    // in the description for screen readers.
    EXPECT_EQ(text, "línea 1\nlínea 2");
    EXPECT_EQ(description, "línea 1\nlínea 2");
    EXPECT_TRUE(buttonNames.contains("No volver a mostrar"));
  }
}

}  // namespace
