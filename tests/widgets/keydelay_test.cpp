// A question the user did not ask for ignores the keyboard for its first second: keys typed for
// another window (Enter, Escape, an Alt key) must not answer it. The clock is the test's.
#include "widgets/keydelay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "support/modalanswer.h"
#include "widgets/modal.h"
#include "widgets/shutdown.h"

namespace {

class KeyDelayTest : public testing::Test {
 protected:
  void SetUp() override {
    Shutdown::ResetForTests();
    saved = KeyDelayClockForTesting();
    SetKeyDelayClockForTesting([this] { return now; });
  }
  void TearDown() override { SetKeyDelayClockForTesting(saved); }

  // Shows a question with the buttons "Sí" (default) and "No" (Escape) and types keys into it:
  // first at `first` ms after it appeared, then, if it is still open, Enter at `later` ms. Returns
  // the button index chosen.
  int Ask(bool unasked, const std::function<void(QWidget*)>& keys, qint64 later) {
    now = 5000;
    AnswerNextModal([=, this](QWidget* box) {
      keys(QApplication::focusWidget() ? QApplication::focusWidget() : box);
      if (!box->isVisible()) return;
      stillOpenAfterKeys = true;
      now = 5000 + later;
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
      if (box->isVisible()) box->close();  // a fault shows as a failure, never as a hang
    });
    stillOpenAfterKeys = false;
    const auto show = unasked ? ShowUnaskedMessageBox : ShowLiveMessageBox;
    return show(nullptr, QMessageBox::Question, "Sorvane", "¿Restaurar?", {"&Sí", "&No"}, 1, 0);
  }

  qint64 now = 0;
  bool stillOpenAfterKeys = false;
  std::function<qint64()> saved;
};

TEST_F(KeyDelayTest, KeysInTheFirstSecondAreIgnoredAndAnswerAfterIt) {
  const std::function<void(QWidget*)> typings[] = {
      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); },
      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); },
      [](QWidget* w) { QTest::keyClick(w, Qt::Key_N, Qt::AltModifier); },
      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); },
  };
  for (size_t i = 0; i < std::size(typings); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Ask(true, typings[i], UnaskedKeyDelayMs), 0) << "Enter after the delay answers the default";
    EXPECT_TRUE(stillOpenAfterKeys) << "a key in the first second answered the question";
  }
  // Just before the second is over the keys are still ignored.
  Ask(true, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, UnaskedKeyDelayMs - 1);
  EXPECT_TRUE(stillOpenAfterKeys);
}

TEST_F(KeyDelayTest, AQuestionTheUserAskedForTakesKeysAtOnce) {
  EXPECT_EQ(Ask(false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, UnaskedKeyDelayMs), 1);
  EXPECT_FALSE(stillOpenAfterKeys);
}

TEST_F(KeyDelayTest, TheMouseAnswersAtOnce) {
  now = 0;
  AnswerNextModal([](QWidget* box) { ClickButton(box, "No"); });
  EXPECT_EQ(ShowUnaskedMessageBox(nullptr, QMessageBox::Question, "Sorvane", "?", {"&Sí", "&No"}, 1, 0), 1);
}

}  // namespace
