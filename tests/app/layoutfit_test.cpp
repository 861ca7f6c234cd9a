// Windows laid out for the desktop they run on: in every shipped language, at the default font and
// at a 12 pt font with a scale factor of 2, every text fits the room it gets; links and notices
// stay readable on light and dark themes.
#include "support/layoutfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/gamewindowstest.h"
#include "app/unitabout.h"
#include "app/unitaddgame.h"
#include "app/unitconfig.h"
#include "app/unitgametemplates.h"
#include "app/unitmanagegames.h"
#include "common/i18n.h"
#include "support/picturecompare.h"
#include "ui_unitabout.h"
#include "ui_unitaddgame.h"
#include "ui_unitconfig.h"
#include "ui_unitmain.h"
#include "ui_unitmanagegames.h"
#include "widgets/pagescrollarea.h"
#include "widgets/readablecolor.h"

namespace {

// Builds the program's windows and measures whether their texts, buttons, pictures and colours
// suit the font, scale, screen and palette in use. ExpectEveryWindowFits starts the main window
// and takes the windows through the languages, so one pass serves both the default and the
// enlarged run. The scale-two tests first call CheckedInChildAtScaleTwo and return when it reports
// true, so the rest of their body runs only in the child. The last two tests look at drawn icons
// and label palettes instead of geometry.
class LayoutFitTest : public GameWindowsTest {
 protected:
  // The main window is not started here: a test that enlarges the font must do so before calling
  // StartMain, so that the window is laid out with it.
  void SetUp() override {
    GameWindowsTest::SetUp();
    SetCatalogueLocation(QStringLiteral(SORVANE_SOURCE_DIR "/languages"), "Sorvane");
    TFormAbout::SetProgramFolder(env.Path("nowhere"));
    // One game is enough to give the manage window a row 0 to choose.
    WriteGameList("[Main]\nGameCount=1\n[g0]\nName=Alpha\nProcess=alpha.exe\nSaveFolder=/saves/a\n");
  }
  void TearDown() override {
    SetDefaultLang("es");
    TFormAbout::SetProgramFolder({});
    GameWindowsTest::TearDown();
  }

  // A tab widget shows one page at a time, so each is made current before it is measured. The
  // dialog is hidden at the end, not destroyed, because the switched one comes back for the next
  // language.
  static void ExpectEveryPageFits(TFormConfig& settings, const QString& where) {
    for (int page = 0; page < settings.form()->PageControl->count(); ++page) {
      settings.form()->PageControl->setCurrentIndex(page);
      ExpectFits(&settings, where + ", page " + QString::number(page));
    }
    settings.hide();
  }

  // Every window in each shipped language: the main window and a settings dialog switched while
  // open, as the settings' language page switches them, the others opened in the language.
  void ExpectEveryWindowFits() {
    StartMain();
    RConfig config = main->State.Config;
    config.AutoUpdateEnabled = false;  // the notice shown too
    // Built once, outside the loop, so its texts change under an existing layout, while the
    // settings dialog further down is laid out afresh in each language. A text can fit in one case
    // and not in the other.
    TFormConfig switched(config, main);
    for (const QString code : {"es", "en", "ca"}) {
      SCOPED_TRACE(code.toStdString());
      SetDefaultLang(code);
      ASSERT_EQ(GetDefaultLang(), code);
      ExpectFits(main, "main window");
      ExpectEveryPageFits(switched, "settings switched to the language");
      {
        TFormConfig settings(config, main);
        ExpectEveryPageFits(settings, "settings");
      }
      {
        TFormAbout about(main);
        ExpectFits(&about, "about box");
      }
      {
        TFormAddGame wizard(main);
        const auto f = wizard.form();
        // ChangePage opens the panels directly, so the pages with and without a process found are
        // both measured without running a game.
        for (QWidget* page : {f->PanelStart, f->PanelRunGame, f->PanelNoProcess, f->PanelListProcess,
                              f->PanelSaveFolder, f->PanelGameName}) {
          wizard.ChangePage(page);
          ExpectFits(&wizard, "wizard " + page->objectName());
        }
      }
      {
        TFormManageGames manage(main->State, {}, main);
        manage.show();
        // The row is chosen before measuring so that the texts of the details panel are included.
        manage.form()->ListView->setCurrentItem(manage.form()->ListView->topLevelItem(0));
        ExpectFits(&manage, "manage games");
      }
      {
        TFormGameTemplates templates(main->SQLite3Conn, main);
        ExpectFits(&templates, "templates");
      }
    }
  }
};

TEST_F(LayoutFitTest, EveryWindowFitsItsTextsInEveryLanguage) { ExpectEveryWindowFits(); }

TEST_F(LayoutFitTest, EveryWindowFitsItsTextsInEveryLanguageAtTwelvePointsAndScaleTwo) {
  // Qt takes its scale factor when the application starts, so a running process cannot switch to
  // 2; the checks need a child started with it.
  if (CheckedInChildAtScaleTwo()) return;
  // Has to precede the building of the windows, and lasts until the end of the test.
  ScopedFontSize large(12);
  ExpectEveryWindowFits();
  // Guards against a pass at scale 1, which would prove nothing about the larger one.
  ASSERT_DOUBLE_EQ(main->devicePixelRatioF(), 2.0);
  // Sharp pictures: the twice-as-large drawing, taking the same room.
  main->StartProcessMonitor();
  EXPECT_EQ(main->form()->ImageStatus->pixmap().devicePixelRatio(), 2.0);
  // The size without the ratio: 64 x 64 pixels at ratio 2 take the room of 32 x 32.
  EXPECT_EQ(main->form()->ImageStatus->pixmap().deviceIndependentSize(), QSizeF(32, 32));
  EXPECT_GE(main->windowIcon().availableSizes().last().width(), 306) << "from the largest picture";
}

// A large font and scale on a small screen (1600 x 1000 at scale 2): the settings dialog stays on
// the screen with every button of its own, in every language and on every page; the pages scroll.
TEST_F(LayoutFitTest, TheSettingsFitASmallScreenAtTwelvePointsAndScaleTwo) {
  if (CheckedInChildAtScaleTwo(QSize(1600, 1000))) return;
  ScopedFontSize large(12);
  StartMain();
  const QRect screen = main->screen()->availableGeometry();
  // 1600 x 1000 pixels divided by 2 give 800 x 500. Equality also shows that no desktop panel
  // takes part of the screen, so the limits below are exact.
  ASSERT_EQ(screen.size(), QSize(800, 500));
  // A child's geometry is relative to its parent, so its corner is mapped to global coordinates
  // first. The whole widget must lie inside, not just a part of it.
  const auto onScreen = [&](const QWidget* w) {
    return screen.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
  };
  for (const QString code : {"es", "en", "ca"}) {
    SCOPED_TRACE(code.toStdString());
    SetDefaultLang(code);
    TFormConfig settings(main->State.Config, main);
    settings.show();
    // Pending layout and resize events must be handled before any geometry is read.
    QApplication::processEvents();
    // The frame is checked, not just the content, so a title bar pushed off the screen fails too.
    EXPECT_TRUE(screen.contains(settings.frameGeometry()))
        << settings.frameGeometry().width() << "x" << settings.frameGeometry().height();
    for (int page = 0; page < settings.form()->PageControl->count(); ++page) {
      settings.form()->PageControl->setCurrentIndex(page);
      QApplication::processEvents();
      SCOPED_TRACE(page);
      // Scroll areas of the other pages are not visible and are skipped. Exactly one must remain:
      // a page built without one would give 0.
      int scrolling = 0;
      for (const PageScrollArea* scroll : settings.findChildren<PageScrollArea*>()) {
        if (!scroll->isVisible()) continue;
        ++scrolling;
        EXPECT_TRUE(onScreen(scroll));
      }
      EXPECT_EQ(scrolling, 1) << "the page scrolls";
      for (const QAbstractButton* b : settings.findChildren<QAbstractButton*>()) {
        // Names beginning with qt_ belong to Qt's internal widgets, not to the dialog.
        if (!b->isVisible() || b->objectName().startsWith("qt_")) continue;
        // A button inside the page is reached by scrolling; the dialog's own are on the screen.
        const bool inPage = settings.form()->PageControl->currentWidget()->isAncestorOf(b);
        if (!inPage) EXPECT_TRUE(onScreen(b)) << b->objectName().toStdString();
      }
      EXPECT_TRUE(onScreen(settings.form()->BitBtnOk));
      EXPECT_TRUE(onScreen(settings.form()->BitBtnCancel));
      EXPECT_EQ(Clipped(&settings).join('\n').toStdString(), "");
    }
  }
}

TEST_F(LayoutFitTest, EachPresetButtonShowsAPictureOfItsOwn) {
  StartMain();
  RConfig config = main->State.Config;
  TFormConfig settings(config, main);
  const auto f = settings.form();
  QList<QImage> pictures;
  for (QPushButton* b : {f->BitBtnGoogleDrive, f->BitBtnDropBox, f->BitBtnMega}) {
    ASSERT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    // A logical size of 32 at ratio 2 asks for 64 pixels. QIcon does not enlarge a smaller pixmap,
    // so a width of 64 shows that a large enough drawing is there.
    pictures << b->icon().pixmap(QSize(32, 32), 2.0).toImage();
    EXPECT_EQ(pictures.last().width(), 64) << "drawn for a scale of 2 too";
  }
  // All three pairs are compared, since differing from the second picture says nothing about the
  // first and third.
  EXPECT_FALSE(SamePicture(pictures[0], pictures[1]));
  EXPECT_FALSE(SamePicture(pictures[1], pictures[2]));
  EXPECT_FALSE(SamePicture(pictures[0], pictures[2]));
}

// QPalette derives its roles from the button colour; the ones that matter here are then set to
// known values. Without a group, setColor applies to all groups, so disabled text gets the same
// colour as active text.
QPalette DarkPalette(const QColor& link) {
  QPalette p(QColor(0x31, 0x36, 0x3b));  // button colour of a dark theme
  p.setColor(QPalette::Window, QColor(0x23, 0x26, 0x29));
  p.setColor(QPalette::WindowText, QColor(0xef, 0xf0, 0xf1));
  p.setColor(QPalette::Link, link);
  return p;
}

// WCAG 2 contrast, written out here so that the product's own formula is not its own judge.
double Wcag(const QColor& a, const QColor& b) {
  // Relative luminance: each channel from 0 to 1 is made linear, then weighted. The weights add up
  // to 1, so white gives 1, black gives 0 and their contrast is 1.05 / 0.05 = 21.
  const auto lum = [](const QColor& c) {
    const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double x = lum(a.toRgb()), y = lum(b.toRgb());
  // The lighter colour goes on top, so the order of the arguments does not matter and equal
  // colours give 1.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The limit of 4.5 is the WCAG level AA minimum for text of normal size.
TEST_F(LayoutFitTest, LinksAndNoticesAreReadableOnLightAndDarkThemes) {
  const QPalette saved = QApplication::palette();
  // The two dark themes differ in their link colour: on this window the fixed blue reaches a
  // contrast of only about 1.6, so the labels need another colour, while the theme's own blue
  // reaches about 5 as it is.
  const struct {
    const char* name;
    QPalette palette;
  } themes[] = {
      {"light (Fusion)", QStyleFactory::create("Fusion")->standardPalette()},
      {"dark, with the old fixed link blue", DarkPalette(QColor(0, 0, 238))},
      {"dark, with its own link colour", DarkPalette(QColor(0x1d, 0x99, 0xf3))},
      {"light, with a pale link colour", QPalette(QColor(0xf0, 0xf0, 0xf0))},
  };
  StartMain();
  for (const auto& t : themes) {
    SCOPED_TRACE(t.name);
    // Set before the windows are built, so their labels take their colours from this theme. It
    // applies to the whole application, which is why the saved palette is put back at the end.
    QApplication::setPalette(t.palette);
    const QColor window = t.palette.color(QPalette::Window);
    TFormAbout about(main);
    for (QLabel* link : {about.form()->LabelTervalonURL, about.form()->Label4})
      EXPECT_GE(Wcag(link->palette().color(QPalette::WindowText), window), 4.5)
          << link->objectName().toStdString();
    RConfig config = main->State.Config;
    config.AutoUpdateEnabled = false;
    TFormConfig settings(config, main);
    // Both groups are checked because a label inside a disabled parent is drawn with the Disabled
    // colours.
    for (QLabel* notice : {settings.form()->Label4, settings.form()->LabelAutoUpdatesDisabled})
      for (auto group : {QPalette::Active, QPalette::Disabled})
        EXPECT_GE(Wcag(notice->palette().color(group, QPalette::WindowText), window), 4.5)
            << notice->objectName().toStdString();
    const QColor warning = settings.form()->Label4->palette().color(QPalette::WindowText);
    // Keeps readability from being reached by fading the red away: (0.9, 0.4, 0.4) passes as 0.9 >
    // 0.8, while (1.0, 0.6, 0.6) fails against 1.2.
    EXPECT_GT(warning.redF(), 2 * std::max(warning.greenF(), warning.blueF())) << "still a red";
  }
  QApplication::setPalette(saved);
}

}  // namespace
