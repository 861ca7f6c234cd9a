// Takes the pictures of Sorvane's windows that the README shows: the main window, each settings
// page, the about box and the restore question, and besides them the manage-games dialog and the
// add-game wizard's last page, in every interface language, on a light or a dark theme. Run by scripts/screenshots.sh under Xvfb; it works in a home of its own.
//   sorvane-screenshots OUTFOLDER [--dark]
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/unitabout.h"
#include "app/unitaddgame.h"
#include "app/unitconfig.h"
#include "app/unitmain.h"
#include "app/unitmanagegames.h"
#include "common/constants.h"
#include "common/datetime.h"
#include "common/datetimetext.h"
#include "common/i18n.h"
#include "common/texttools.h"
#include "engine/restore.h"
#include "ui_unitaddgame.h"
#include "ui_unitconfig.h"
#include "ui_unitmanagegames.h"
#include "widgets/modal.h"

namespace {

QPalette DarkPalette() {
  QPalette p(QColor(0x31, 0x36, 0x3b), QColor(0x23, 0x26, 0x29));
  p.setColor(QPalette::WindowText, QColor(0xef, 0xf0, 0xf1));
  p.setColor(QPalette::Text, QColor(0xef, 0xf0, 0xf1));
  p.setColor(QPalette::ButtonText, QColor(0xef, 0xf0, 0xf1));
  p.setColor(QPalette::Base, QColor(0x1b, 0x1e, 0x20));
  p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
  p.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
  return p;
}

bool Save(QWidget* w, const QString& path) {
  w->show();
  w->raise();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const bool ok = w->grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: sorvane-screenshots OUTFOLDER [--dark]\n");
    return 2;
  }
  const QString out = QDir(args[0]).absolutePath();
  const bool dark = args.contains("--dark");
  QDir().mkpath(out);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());

  // A home of its own with a cloud folder and two games, so that nothing real is read or written.
  QTemporaryDir home;
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    qputenv(var, (home.path() + "/" + var).toUtf8());
  qputenv("HOME", home.path().toUtf8());
  QDir().mkpath(home.path() + "/cloud");
  QDir().mkpath(home.path() + "/XDG_CONFIG_HOME/Sorvane");
  QDir::setCurrent(home.path());
  QFile ini(home.path() + "/Sorvane.ini");
  if (!ini.open(QIODevice::WriteOnly)) return 1;
  ini.write(
      QStringLiteral("[Cloud]\nFolder=%1/cloud\n[Update]\nAuto=0\nAutoList=0\n[Misc]\nDevVerWarning=0\n")
          .arg(home.path())
          .toUtf8());
  ini.close();
  // Games in the states a player sees most: saved here and in the cloud, never saved, switched off.
  const QString saved = DateTimeToStr(EncodeDateTime({2026, 12, 14, 21, 30}));
  QFile list(home.path() + "/XDG_CONFIG_HOME/Sorvane/SorvaneList.ini");
  if (!list.open(QIODevice::WriteOnly)) return 1;
  list.write(QStringLiteral("[Main]\nGameCount=3\n"
                            "[g0]\nName=Hollow Knight\nProcess=hollow_knight.exe\nSaveFolder=%1/saves/hk\n"
                            "LastSave=%2\n"
                            "[g1]\nName=Celeste\nProcess=Celeste.exe\nSaveFolder=%1/saves/celeste\n"
                            "[g2]\nName=Stardew Valley\nProcess=StardewValley\nSaveFolder=%1/saves/stardew\n"
                            "LastSave=%3\nEnabled=0\n")
                 .arg(home.path(), saved, DateTimeToStr(EncodeDateTime({2026, 12, 10, 20, 5})))
                 .toUtf8());
  list.close();
  for (const char* folder : {"saves/hk", "saves/celeste", "saves/stardew"}) QDir().mkpath(home.path() + '/' + folder);
  // The archive of the last backup: an empty ZIP (its end record alone).
  QFile archive(home.path() + "/cloud/SVA-hollow_knight.exe(2612142130).zip");
  if (!archive.open(QIODevice::WriteOnly)) return 1;
  archive.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
  archive.close();
  SetCatalogueLocation(QCoreApplication::applicationDirPath() + "/languages", ProgramName);

  TFormMain main({"/IgnoreBadExePath"});
  // Shown as a player's folder would be, not as the temporary one.
  main.State.Config.CloudFolder = "/home/player/Dropbox/Sorvane";
  // Wide enough for every column of the games list, as a player would open it.
  main.resize(std::max(main.width(), 820), std::max(main.height(), 400));
  bool ok = true;
  const QString theme = dark ? "dark" : "light";
  for (const QString code : {"es", "en", "ca"}) {
    SetDefaultLang(code);
    const QString prefix = out + "/" + code + "-" + theme + "-";
    ok = Save(&main, prefix + "main.png") && ok;
    {
      TFormConfig settings(main.State.Config, &main);
      const char* pages[] = {"settings-cloud", "settings-updates", "settings-language"};
      for (int page = 0; page < settings.form()->PageControl->count() && page < 3; ++page) {
        settings.form()->PageControl->setCurrentIndex(page);
        ok = Save(&settings, prefix + pages[page] + ".png") && ok;
      }
    }
    {
      TFormAbout about(&main);
      ok = Save(&about, prefix + "about.png") && ok;
    }
    {
      TFormManageGames manage(main.State, {}, &main);
      manage.form()->ListView->setCurrentItem(manage.form()->ListView->topLevelItem(0));
      ok = Save(&manage, prefix + "manage.png") && ok;
    }
    {
      // The last page, with the name proposed for the process the player picked.
      TFormAddGame wizard(&main);
      wizard.form()->ListBoxDiffProcesses->addItem("hollow_knight.x86_64");
      wizard.form()->ListBoxDiffProcesses->setCurrentRow(0);
      wizard.form()->LabeledEditSaveFolder->setText(QDir::homePath() + "/saves/hk");
      wizard.ChangePage(wizard.form()->PanelSaveFolder);
      wizard.show();
      wizard.form()->BitBtnNextSaveFolder->click();
      ok = Save(&wizard, prefix + "addgame.png") && ok;
      wizard.reject();
    }
    // The restore question, as the sweep asks it.
    QTimer::singleShot(200, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ok = Save(box, prefix + "restore.png") && ok;
        box->reject();
      }
    });
    const QString question = RestoreQuestionText("Hollow Knight", EncodeDateTime({2026, 12, 14, 21, 30}),
                                                 EncodeDateTime({2026, 12, 12, 18, 5}));
    ShowLiveMessageBox(&main, QMessageBox::Question, rsRestoreCaption(), question, {rsYes, rsNo}, 1, 0);
  }
  return ok ? 0 : 1;
}
