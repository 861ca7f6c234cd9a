// The about box: version text, the licence file and its fallbacks, the address labels.
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "app/unitabout.h"
#include "buildsettings.h"
#include "support/tempenv.h"
#include "ui_unitabout.h"
#include "widgets/guardedapplication.h"

namespace {

class AboutTest : public TempEnvTest {
 protected:
  void SetUp() override {
    QDir().mkpath(programFolder());
    TFormAbout::SetProgramFolder(programFolder());
    GuardedApplication::SetErrorReporter([this](const QString& text) { errors << text; });
  }
  void TearDown() override {
    TFormAbout::SetProgramFolder({});
    TFormAbout::SetUrlOpener({});
    GuardedApplication::SetErrorReporter({});
  }
  QString programFolder() const { return env.Path("opt/Sorvane"); }
  QStringList errors;
};

TEST_F(AboutTest, ShowsTheProgramVersion) {
  TFormAbout about;
  EXPECT_EQ(about.form()->LabelVersion->text(), QStringLiteral("Versión " SORVANE_VERSION));
  EXPECT_EQ(about.form()->LabelProgramName->text(), "Sorvane");
}

TEST_F(AboutTest, LicenceIsReadBesideTheProgramThenFromTheCurrentFolder) {
  const struct {
    const char* name;
    bool besideProgram, inCurrentFolder;
    QString shown;
  } cases[] = {
      {"both", true, true, "beside\nthe program ©"},
      {"only current folder", false, true, "current folder"},
      {"only beside program", true, false, "beside\nthe program ©"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(programFolder() + "/License.txt");
    QFile::remove(env.Work() + "/License.txt");
    if (c.besideProgram) TempEnv::WriteFile(programFolder() + "/License.txt", "beside\nthe program ©");
    if (c.inCurrentFolder) TempEnv::WriteFile(env.Work() + "/License.txt", "current folder");
    TFormAbout about;
    EXPECT_EQ(about.form()->MemoLicense->toPlainText(), c.shown);
    EXPECT_TRUE(errors.isEmpty());
  }
}

TEST_F(AboutTest, UnreadableLicenceIsReportedAndTheBoxStillOpens) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    QString pathInMessage;
  } cases[] = {
      {"missing", [] {}, "opt/Sorvane/License.txt"},
      {"a folder beside the program", [this] { QDir().mkpath(programFolder() + "/License.txt"); },
       "opt/Sorvane/License.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    c.prepare();
    TFormAbout about;
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(c.pathInMessage)) << errors[0].toStdString();
    EXPECT_EQ(about.form()->MemoLicense->toPlainText(), "");
    EXPECT_FALSE(about.form()->MemoLicense1->toPlainText().isEmpty()) << "the thanks page is still there";
  }
}

TEST_F(AboutTest, AddressLabelsOpenTheirAddressWithHttp) {
  QList<QUrl> opened;
  TFormAbout::SetUrlOpener([&](const QUrl& url) { opened << url; });
  TFormAbout about;
  about.show();
  EXPECT_EQ(about.form()->LabelTervalonURL->text(), SORVANE_MAKER_HOST);
  EXPECT_EQ(about.form()->Label4->text(), SORVANE_PRODUCT_HOST);
  QTest::mouseClick(about.form()->LabelTervalonURL, Qt::LeftButton);
  QTest::mouseClick(about.form()->Label4, Qt::LeftButton);
  about.form()->Label4->setFocus();
  QTest::keyClick(about.form()->Label4, Qt::Key_Space);
  ASSERT_EQ(opened.size(), 3);
  EXPECT_EQ(opened[0], QUrl("http://" SORVANE_MAKER_HOST));
  EXPECT_EQ(opened[1], QUrl("http://" SORVANE_PRODUCT_HOST));
  EXPECT_EQ(opened[2], QUrl("http://" SORVANE_PRODUCT_HOST));
}

}  // namespace

namespace {
TEST_F(AboutTest, TheLicenceIsShownAsParagraphsNotWrappedTwice) {
  const QByteArray wrapped =
      "Sorvane\r\nCopyright (c) 2026 Tervalon\r\n\r\n"
      "Permission is hereby granted, free of charge, to any person obtaining a copy of this\r\n"
      "software, to deal in the Software without restriction.\r\n\r\nLast line.\r\n";
  TempEnv::WriteFile(programFolder() + "/License.txt", wrapped);
  TFormAbout about;
  EXPECT_EQ(
      about.form()->MemoLicense->toPlainText(),
      "Sorvane\nCopyright (c) 2026 Tervalon\n\n"
      "Permission is hereby granted, free of charge, to any person obtaining a copy of this software, to "
      "deal in the Software without restriction.\n\nLast line.\n");
}
}  // namespace
