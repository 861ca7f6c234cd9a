// The language chosen at start and on request, and the catalogues it finds.
#include "common/i18n.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "common/languagecode.h"
#include "support/tempenv.h"

namespace {

QByteArray Catalogue(const char* language, const char* idle) {
  return QByteArray("msgid \"\"\nmsgstr \"Language: ") + language +
         "\\n\"\n\nmsgid \"A la espera\"\nmsgstr \"" + idle + "\"\n";
}

QString Idle() { return QCoreApplication::translate("unitmain", "A la espera"); }

class Languages18n : public TempEnvTest {
 protected:
  void SetUp() override {
    TempEnv::WriteFile(Dir() + "/Prog.en.po", Catalogue("en", "Idle"));
    TempEnv::WriteFile(Dir() + "/ca/Prog.po", Catalogue("ca", "En espera"));  // the subfolder form
    TempEnv::WriteFile(Dir() + "/Prog.pt_BR.po", Catalogue("pt_BR", "Ocioso"));
    TempEnv::WriteFile(Dir() + "/Prog.de.po", "msgid \"A la espera\"\nmsgstr \"Bereit");  // damaged
    TempEnv::WriteFile(Dir() + "/Other.fr.po", Catalogue("fr", "Inactif"));               // another program's
    SetCatalogueLocation(Dir(), "Prog");
    env.UnsetEnv("LANG");
  }
  void TearDown() override {
    env.SetEnv("LANG", "C");
    ApplyAutomaticLanguage({"prog"});
  }
  QString Dir() const { return env.Path("languages"); }
};

TEST_F(Languages18n, AutomaticChoiceTakesTheCommandLineThenLang) {
  struct Case {
    QStringList args;
    const char* lang;  // nullptr: unset
    QString code;
    QString idle;
  };
  const Case cases[] = {
      {{"prog", "--lang", "en"}, "ca_ES.UTF-8", "en", "Idle"},
      {{"prog", "-l", "ca"}, "en_US.UTF-8", "ca", "En espera"},
      {{"prog", "--LANG", "en"}, nullptr, "en", "Idle"},
      {{"prog", "--lang=ca_ES"}, nullptr, "ca", "En espera"},
      {{"prog", "/minimized", "--lang", "pt_BR"}, "C", "pt_BR", "Ocioso"},
      {{"prog"}, "ca_ES.UTF-8", "ca", "En espera"},  // ca_ES has no catalogue: ca
      {{"prog"}, "en_GB.UTF-8@euro", "en", "Idle"},
      {{"prog"}, "pt_BR", "pt_BR", "Ocioso"},
      {{"prog"}, "pt_PT", "es", "A la espera"},  // no catalogue: Spanish
      {{"prog"}, "C", "es", "A la espera"},
      {{"prog"}, "es_ES.UTF-8", "es", "A la espera"},
      {{"prog"}, "de_DE", "es", "A la espera"},  // damaged catalogue: as if missing
      {{"prog"}, "fr_FR", "es", "A la espera"},  // only another program has one
      {{"prog", "--lang", "../languages/Prog.en"}, "en", "es", "A la espera"},  // never a path
      {{"prog", "-l"}, "en_US", "en", "Idle"},                                  // the option without its word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.args.join(' ') + " LANG=" + (c.lang ? c.lang : "(unset)")).toStdString());
    if (c.lang)
      env.SetEnv("LANG", c.lang);
    else
      env.UnsetEnv("LANG");
    ApplyAutomaticLanguage({"prog", "--lang", "en"});  // a different language in effect before
    ApplyAutomaticLanguage(c.args);
    EXPECT_EQ(GetDefaultLang(), c.code);
    EXPECT_EQ(Idle(), c.idle);
  }
}

TEST_F(Languages18n, ALanguageWithoutUsableCatalogueLeavesTheTextsAsTheyAre) {
  SetDefaultLang("ca");
  ASSERT_EQ(Idle(), "En espera");
  for (const char* code : {"de", "fr", "xx", "../etc"}) {
    SCOPED_TRACE(code);
    SetDefaultLang(code);
    EXPECT_EQ(GetDefaultLang(), "ca");
    EXPECT_EQ(Idle(), "En espera");
  }
  SetDefaultLang("es");  // Spanish is the source: it needs no catalogue
  EXPECT_EQ(GetDefaultLang(), "es");
  EXPECT_EQ(Idle(), "A la espera");
}

TEST_F(Languages18n, AnEmptyCodeGoesBackToTheStartUpChoice) {
  env.SetEnv("LANG", "en_US.UTF-8");
  ApplyAutomaticLanguage({"prog", "-l", "ca"});
  SetDefaultLang("en");
  ASSERT_EQ(Idle(), "Idle");
  SetDefaultLang("");
  EXPECT_EQ(GetDefaultLang(), "ca");
  EXPECT_EQ(Idle(), "En espera");
}

TEST_F(Languages18n, ResourceStringsOfTheTableFollowTheLanguage) {
  TempEnv::WriteFile(
      Dir() + "/Prog.en.po",
      "msgid \"Inglés\"\nmsgstr \"English\"\n\nmsgid \"Traducido por\"\nmsgstr \"Translated by\"\n");
  SetDefaultLang("es");
  InitializeI18N();
  ASSERT_EQ(Languages.size(), 4);
  const QStringList codes{Languages[0].Code, Languages[1].Code, Languages[2].Code, Languages[3].Code};
  EXPECT_EQ(codes, (QStringList{"es", "en", "ca", ""}));
  const QStringList names{Languages[0].Language, Languages[1].Language, Languages[2].Language,
                          Languages[3].Language};
  EXPECT_EQ(names, (QStringList{QStringLiteral("Español"), "English", QStringLiteral("Català"), "None"}));
  EXPECT_EQ(Languages[1].Translated, QStringLiteral("Inglés"));
  EXPECT_FALSE(Languages[3].Translator.isEmpty());

  SetDefaultLang("en");
  EXPECT_EQ(rsLEN(), "English");
  EXPECT_EQ(rsTranslatedBy(), "Translated by");
  EXPECT_EQ(Languages[1].Translated, QStringLiteral("Inglés")) << "the table keeps the start-up names";
  InitializeI18N();
  EXPECT_EQ(Languages[1].Translated, "English");
}

TEST(LanguageCode, CandidatesGoFromTheFullIdentifierToTheLanguage) {
  struct Case {
    const char* id;
    QStringList candidates;
  };
  const Case cases[] = {
      {"ca_ES.UTF-8", {"ca_ES", "ca"}},
      {"ca_ES", {"ca_ES", "ca"}},
      {"en", {"en"}},
      {"EN_us", {"en_US", "en"}},
      {"ca_ES@valencia", {"ca_ES", "ca"}},
      {"pt-BR", {"pt_BR", "pt"}},
      {"zh_Hant_TW", {"zh_Hant_TW", "zh_Hant", "zh"}},
      {"C", {}},
      {"C.UTF-8", {}},
      {"POSIX", {}},
      {"", {}},
      {"../en", {}},
      {"en/../../x", {}},
      {"en_US/x", {}},
      {"engl", {}},
      {"en1", {}},
      {"en_U", {}},
      {"en_ABCDEFGHI", {}},
      {"en_US_POSIX_X", {}},
      {" ca_ES.UTF-8@euro\n", {"ca_ES", "ca"}},
      {"ca.UTF-8", {"ca"}},
      {"ca@valencia.x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(LanguageCandidates(c.id), c.candidates);
  }
}

TEST(LanguageCode, ShortIdentifierIsTheLanguagePart) {
  TempEnv env;
  env.SetEnv("LANG", "ca_ES.UTF-8");
  EXPECT_EQ(UserLanguageId(), "ca_ES.UTF-8");
  EXPECT_EQ(UserLanguageShortId(), "ca");
}

}  // namespace

namespace {

TEST_F(Languages18n, QtsOwnTextsFollowTheLanguageToo) {
  // Standard buttons and edit-box menus come from Qt's catalogues (qt6-translations-l10n).
  const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  SetDefaultLang("ca");
  EXPECT_EQ(cancel(), QStringLiteral("Cancel·la"));
  SetDefaultLang("es");
  EXPECT_EQ(cancel(), QStringLiteral("Cancelar")) << "Spanish needs Qt's catalogue although ours has none";
  SetDefaultLang("en");
  EXPECT_EQ(cancel(), "Cancel");
}

}  // namespace
