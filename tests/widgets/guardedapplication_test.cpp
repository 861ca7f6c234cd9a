#include "widgets/guardedapplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "support/eventloop.h"
#include "support/modalanswer.h"

namespace {

class GuardedApplicationTest : public testing::Test {
 protected:
  void TearDown() override { GuardedApplication::SetErrorReporter({}); }
};

TEST_F(GuardedApplicationTest, AnErrorEscapingAHandlerIsReportedAndTheTimerGoesOn) {
  QStringList reported;
  GuardedApplication::SetErrorReporter([&](const QString& text) { reported << text; });
  int ticks = 0;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    if (ticks <= 2) throw std::runtime_error("disco lleno");
  });
  timer.start();
  QElapsedTimer clock;
  clock.start();
  while (ticks < 4 && clock.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_GE(ticks, 4);
  EXPECT_EQ(reported, QStringList({"disco lleno", "disco lleno"}));
}

TEST_F(GuardedApplicationTest, AnErrorFromAButtonClickIsShownInAnErrorBoxWithItsText) {
  QPushButton button("go");
  QObject::connect(&button, &QPushButton::clicked,
                   [] { throw std::runtime_error("No se puede escribir «x»"); });
  button.show();
  QString boxText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  AnswerNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    boxText = box->text();
    icon = box->icon();
    box->accept();
  });
  // A posted event goes through notify() like a real click does.
  QMetaObject::invokeMethod(&button, &QPushButton::click, Qt::QueuedConnection);
  EXPECT_TRUE(WaitFor([&] { return !boxText.isEmpty(); }));
  EXPECT_EQ(boxText, "No se puede escribir «x»");
  EXPECT_EQ(icon, QMessageBox::Critical);
  // The program goes on: the button still works.
  bool clickedAgain = false;
  QObject::disconnect(&button, &QPushButton::clicked, nullptr, nullptr);
  QObject::connect(&button, &QPushButton::clicked, [&] { clickedAgain = true; });
  button.click();
  EXPECT_TRUE(clickedAgain);
}

}  // namespace
