// A message box that is open when the language changes shows the new language at once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "common/i18n.h"
#include "support/tempenv.h"
#include "widgets/modal.h"

namespace {

// These are functions, not constants, so that each call looks the text up in the language of that
// moment. %game% stays in both languages and is filled in after translation.
QString rsQuestion() { return QCoreApplication::translate("unitmain", "¿Restaurar la copia de %game%?"); }
QString rsRestore() { return QCoreApplication::translate("unitmain", "Restaurar"); }

class LiveMessageBoxTest : public TempEnvTest {
 protected:
  void SetUp() override {
    TempEnv::WriteFile(
        env.Path("languages/Prog.en.po"),
        "msgid \"¿Restaurar la copia de %game%?\"\nmsgstr \"Restore the backup of %game%?\"\n\n"
        "msgid \"Restaurar\"\nmsgstr \"Restore\"\n");
    // The catalogue is written before its location is set, and Spanish, the language of the source
    // texts, is the starting point of the switch.
    SetCatalogueLocation(env.Path("languages"), "Prog");
    SetDefaultLang("es");
  }
  void TearDown() override { SetDefaultLang("es"); }
};

TEST_F(LiveMessageBoxTest, FollowsALanguageSwitchWhileOpen) {
  QString before, after, buttonAfter, accessibleAfter;
  // The call below blocks until the box closes, so the switch is queued first and runs from the
  // event loop of the open box. The results go into locals declared outside, to be checked after
  // it returns.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    before = box->text();
    SetDefaultLang("en");
    after = box->text();
    accessibleAfter = box->accessibleDescription();
    QAbstractButton* restore = box->buttons().value(0);
    buttonAfter = restore->text();
    restore->click();
  });
  const QString game = QStringLiteral("Hollow Knight");
  const int chosen = ShowLiveMessageBox(
      nullptr, QMessageBox::Question, "Sorvane", [&] { return rsQuestion().replace("%game%", game); },
      {rsRestore, [] { return QStringLiteral("No"); }}, 1);
  // The result is the index in the list of buttons: "Restaurar" is 0, even though its label had
  // changed by the time it was clicked.
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(before, QStringLiteral("¿Restaurar la copia de Hollow Knight?"));
  EXPECT_EQ(after, "Restore the backup of Hollow Knight?");
  EXPECT_EQ(accessibleAfter, after);
  EXPECT_EQ(buttonAfter, "&Restore");  // its Alt key chosen in the box
}

}  // namespace
