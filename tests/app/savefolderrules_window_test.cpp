// The windows that set a save folder or the cloud folder refuse one that a restore would empty of
// other things than one game's saves, say which folder and why, and stay open to have it fixed.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/unitaddgame.h"
#include "app/unitconfig.h"
#include "app/unitmanagegames.h"
#include "engine/gameliststore.h"
#include "gamewindowstest.h"
#include "ui_unitaddgame.h"
#include "ui_unitconfig.h"
#include "ui_unitmanagegames.h"

namespace {

class SaveFolderWindowsTest : public GameWindowsTest {
 protected:
  void SetUp() override {
    GameWindowsTest::SetUp();
    WriteGameList(QStringLiteral("[Main]\nGameCount=2\n[g0]\nName=Uno\nProcess=uno.exe\nSaveFolder=%1\n"
                                 "[g1]\nName=Dos\nProcess=dos.exe\nSaveFolder=%2\n")
                      .arg(Save(0), Save(1))
                      .toUtf8());
    StartMain();
  }
  QString Save(int game) const { return env.Path("saves/" + QString::number(game)); }

  // Clicks button and returns the text of the warning it brings up ("" when none came).
  QString WarningOnClick(QWidget* window, QPushButton* button) {
    QString text;
    QTimer* watch = Answer(window, "Aceptar", &text);
    button->click();
    if (text.isEmpty()) delete watch;
    return text;
  }
};

TEST_F(SaveFolderWindowsTest, TheWizardStaysOnTheFolderPageWhileTheFolderIsRefused) {
  ASSERT_TRUE(Drive<TFormAddGame>(
      [&] { main->MenuItemAddGameClick(); },
      [&](TFormAddGame& f) {
        auto* ui = f.form();
        f.ChangePage(ui->PanelSaveFolder);
        const struct {
          QString folder;
          const char* why;
        } refused[] = {{cloud, "es la carpeta de la nube"},
                       {env.Path("saves"), "contiene la carpeta de partidas guardadas del juego \"Uno\""},
                       {env.Home(), "es tu carpeta personal"}};
        for (const auto& c : refused) {
          ui->LabeledEditSaveFolder->setText(c.folder);
          const QString warning = WarningOnClick(&f, ui->BitBtnNextSaveFolder);
          EXPECT_TRUE(warning.contains(QString::fromUtf8(c.why))) << warning.toStdString();
          EXPECT_TRUE(warning.contains('"' + c.folder + '"')) << warning.toStdString();
          EXPECT_EQ(f.CurrentPage, ui->PanelSaveFolder);
        }
        // An existing folder, so that no offer to create it comes between the click and the next page.
        ASSERT_TRUE(QDir().mkpath(Save(2)));
        ui->LabeledEditSaveFolder->setText(Save(2));
        EXPECT_EQ(WarningOnClick(&f, ui->BitBtnNextSaveFolder), QString());
        EXPECT_EQ(f.CurrentPage, ui->PanelGameName);
        f.reject();
      }));
}

TEST_F(SaveFolderWindowsTest, ManageGamesKeepsTheDialogOpenWhileARowTakesAnotherGamesFolder) {
  ASSERT_TRUE(Drive<TFormManageGames>(
      [&] { main->MenuItemManageGamesClick(); },
      [&](TFormManageGames& d) {
        auto* ui = d.form();
        ui->ListView->setCurrentItem(ui->ListView->topLevelItem(1));
        ui->LabeledEditSaveFolder->setText(Save(0) + "/inside");
        const QString warning = WarningOnClick(&d, ui->BitBtnOk);
        EXPECT_TRUE(warning.contains("está dentro de la carpeta de partidas guardadas del juego \"Uno\""))
            << warning.toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(ui->ListView->currentItem(), ui->ListView->topLevelItem(1));
        ASSERT_TRUE(QDir().mkpath(Save(1) + "/elsewhere"));
        ui->LabeledEditSaveFolder->setText(Save(1) + "/elsewhere");
        EXPECT_EQ(WarningOnClick(&d, ui->BitBtnOk), QString());
      }));
  EXPECT_EQ(main->State.GameList[1].SaveFolder, Save(1) + "/elsewhere");
}

TEST_F(SaveFolderWindowsTest, TheSettingsRefuseACloudFolderThatHoldsOrLiesInASaveFolder) {
  const QString before = main->State.Config.CloudFolder;
  ASSERT_TRUE(QDir().mkpath(Save(1)));
  ASSERT_TRUE(Drive<TFormConfig>([&] { main->MenuItemConfigClick(); },
                                 [&](TFormConfig& f) {
                                   // Typed with "~", it is judged as the folder it names.
                                   const QString typedSave = "~/../saves/1";
                                   const struct {
                                     QString typed, folder;
                                   } cases[] = {{env.Path("saves"), env.Path("saves")},
                                                {Save(1) + "/cloud", Save(1) + "/cloud"},
                                                {typedSave, env.Home() + "/../saves/1"}};
                                   for (const auto& c : cases) {
                                     f.form()->LabeledEditCloudFolder->setText(c.typed);
                                     const QString warning = WarningOnClick(&f, f.form()->BitBtnOk);
                                     EXPECT_TRUE(warning.contains("no puede ser la carpeta de la nube"))
                                         << warning.toStdString();
                                     EXPECT_TRUE(warning.contains('"' + c.folder + '"'))
                                         << warning.toStdString();
                                     EXPECT_TRUE(f.isVisible());
                                   }
                                   f.reject();
                                 }));
  EXPECT_EQ(main->State.Config.CloudFolder, before);
}

}  // namespace
