// The engine's questions and messages as the user sees them.
#include "app/messageprompts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include "support/modalanswer.h"
#include "widgets/mnemonic.h"

namespace {

// Copies of what a message box showed, taken while it was open, since the tests compare them only
// after the prompt has returned. The button labels are appended, never cleared, so each prompt
// needs a fresh Seen.
struct Seen {
  QStringList buttons;
  QString caption, text, accessibleName, accessibleDescription;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next box: records it, then presses the button with `press`, or Escape when empty.
void AnswerWith(Seen& seen, const QString& press) {
  // This must be set up before the prompt is called, because the prompt returns only once its box
  // is answered. The callback runs after AnswerWith has returned, so press is held by value, while
  // seen is a reference and must outlive the prompt.
  AnswerNextModal([&seen, press](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons()) seen.buttons << WithoutMnemonic(b->text());
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.accessibleName = box->accessibleName();
    seen.accessibleDescription = box->accessibleDescription();
    if (press.isEmpty()) {
      // sendEvent delivers before it returns and takes no ownership, so the event can live on the
      // stack; postEvent would need one on the heap.
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(box, &escape);
    } else {
      ClickButton(box, press);
    }
  });
}

TEST(MessagePrompts, YesNoQuestionAnswers) {
  struct Case {
    QString press;  // empty: Escape
    bool expected;
  };
  // Dismissing the question with Escape has to count as a refusal, just like "No".
  const Case cases[] = {{"Sí", true}, {"No", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press.toStdString());
    MessagePrompts prompts(nullptr, {});
    Seen seen;
    AnswerWith(seen, c.press);
    EXPECT_EQ(prompts.AskYesNo("Sorvane", "¿Recuperar la partida?"), c.expected);
    // Sorted so that the comparison doesn't depend on the order in which the box lists its
    // buttons.
    seen.buttons.sort();
    EXPECT_EQ(seen.buttons, QStringList({"No", "Sí"}));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.caption, "Sorvane");
    EXPECT_EQ(seen.accessibleName, "Sorvane");
    EXPECT_EQ(seen.accessibleDescription, "¿Recuperar la partida?");
  }
}

TEST(MessagePrompts, MessagesCarryTheIconOfTheirKindAndOneButton) {
  struct Case {
    TMsgKind kind;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {{TMsgKind::Information, QMessageBox::Information},
                        {TMsgKind::Warning, QMessageBox::Warning},
                        {TMsgKind::Error, QMessageBox::Critical}};
  MessagePrompts prompts(nullptr, {});
  for (const Case& c : cases) {
    Seen seen;
    AnswerWith(seen, "Aceptar");
    prompts.ShowMessage("Sorvane", "La carpeta de la nube no existe.", c.kind);
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, QStringList{"Aceptar"});
    EXPECT_EQ(seen.text, "La carpeta de la nube no existe.");
  }
  // ShowError takes no kind, yet must look the same as ShowMessage with TMsgKind::Error.
  Seen seen;
  AnswerWith(seen, "Aceptar");
  prompts.ShowError("Sorvane", "Sin espacio");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, QStringList{"Aceptar"});
}

TEST(MessagePrompts, ShutdownRequestGoesToTheWindow) {
  int requests = 0;
  // No answer is prepared, since the request must reach the callback directly, exactly once and
  // before RequestShutdown returns.
  MessagePrompts prompts(nullptr, [&] { ++requests; });
  prompts.RequestShutdown();
  EXPECT_EQ(requests, 1);
}

}  // namespace
