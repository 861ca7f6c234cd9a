#include "common/datetimetext.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/i18n.h"
#include "common/texttools.h"
#include "support/tempenv.h"

namespace {
const char* const kLocales[] = {"C", "es_ES", "en_US", "ca_ES"};

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, ms});
}
}  // namespace

TEST(DateTimeText, WholeSecondsRoundTripInEveryLocale) {
  const TDateTime values[] = {
      At(2024, 1, 15, 10, 59, 59), At(2024, 1, 15),
      At(2000, 2, 29, 23, 59, 59), At(1999, 12, 31, 0, 0, 1),
      At(2024, 7, 4, 12, 0, 0),    At(2024, 7, 4, 0, 30, 0),
      At(1899, 12, 30, 6, 0, 0),   At(2099, 12, 31, 13, 5, 7),
      At(1950, 3, 26, 2, 30, 0),
  };
  for (const char* name : kLocales) {
    const QLocale locale(name);
    for (TDateTime value : values) {
      const QString text = DateTimeToStrNever(value, locale);
      EXPECT_DOUBLE_EQ(StrNeverToDateTime(text, locale), value) << name << ": " << text.toStdString();
    }
  }
}

// Every locale Qt knows: morning and afternoon times, each month, never and midnight. A locale
// whose own text cannot be read back is written in a form that can.
TEST(DateTimeText, EveryQtLocaleRoundTrips) {
  std::vector<TDateTime> values = {0.0, At(1899, 12, 30, 6, 0, 0), At(2000, 2, 29, 23, 59, 59),
                                   At(2099, 12, 31, 13, 5, 7), At(1950, 3, 26, 2, 30, 0)};
  for (int month = 1; month <= 12; ++month) {
    values.push_back(At(2024, month, month + 9));
    values.push_back(At(2024, month, 28 - month, month + 11, 2 * month, 59));  // afternoon and evening
    values.push_back(At(2023, month, month, month - 1, 59, 1));                // night and morning
  }
  const QList<QLocale> locales =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  ASSERT_GT(locales.size(), 500);
  QStringList failing;
  for (const QLocale& locale : locales) {
    for (TDateTime value : values) {
      const QString text = DateTimeToStr(value, locale);
      double back = -1;
      try {
        back = StrToDateTime(text, locale);
      } catch (const EConvertError&) {
      }
      if (back != value) {
        failing.append(locale.name() + ": " + text);
        break;
      }
    }
  }
  EXPECT_TRUE(failing.isEmpty()) << failing.size() << " locales, e.g. " << failing.join(" | ").toStdString();
}

TEST(DateTimeText, TextALocaleCannotReadBackIsWrittenInTheFallbackForm) {
  const QLocale albanian("sq_AL");  // Qt writes its afternoon marker but cannot read it
  const TDateTime afternoon = At(2024, 1, 5, 14, 3, 9);
  EXPECT_EQ(DateTimeToStr(afternoon, albanian), "2024-01-05T14:03:09");
  EXPECT_DOUBLE_EQ(StrToDateTime("2024-01-05T14:03:09", albanian), afternoon);
  EXPECT_NE(DateTimeToStr(At(2024, 1, 5, 9, 3, 9), albanian), "2024-01-05T09:03:09");  // mornings read back
  // The fallback form is read in every locale, the regional one still in its own.
  EXPECT_DOUBLE_EQ(StrToDateTime("2024-01-05T14:03:09", QLocale("es_ES")), afternoon);
  EXPECT_DOUBLE_EQ(StrToDateTime("5/1/2024 14:03:09", QLocale("es_ES")), afternoon);
  EXPECT_THROW(StrToDateTime("2024-13-05T14:03:09", QLocale("es_ES")), EConvertError);
}

TEST(DateTimeText, TextHasTheLocaleOrderAFourDigitYearAndNoZone) {
  const TDateTime value = At(2024, 1, 5, 14, 3, 9);
  const std::pair<const char*, const char*> cases[] = {
      {"es_ES", "5/1/2024 14:03:09"},
      {"ca_ES", "5/1/2024 14:03:09"},
      {"en_US", "1/5/2024 2:03:09 PM"},
      {"C", "5 Jan 2024 14:03:09"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(DateTimeToStr(value, QLocale(name)), expected) << name;
}

TEST(DateTimeText, NeverAndMidnightHaveTheirOwnForms) {
  const QLocale es("es_ES");
  EXPECT_EQ(DateTimeToStrNever(0.0, es), "Nunca");
  EXPECT_DOUBLE_EQ(StrNeverToDateTime("Nunca", es), 0.0);
  EXPECT_EQ(DateTimeToStrNever(At(2024, 1, 15), es), "15/1/2024");
  EXPECT_EQ(DateTimeToStr(0.0, es), "30/12/1899");  // the game list writes "never" as a date
  EXPECT_DOUBLE_EQ(StrToDateTime("30/12/1899", es), 0.0);
  EXPECT_THROW(StrToDateTime("Nunca", es), EConvertError);
  EXPECT_THROW(StrNeverToDateTime("nunca", es), EConvertError);  // only the exact word
}

TEST(DateTimeText, TextThatIsNotADateTimeRaisesAConversionError) {
  const QLocale es("es_ES");
  const char* const bad[] = {"",
                             "ayer",
                             "32/1/2024",
                             "15/13/2024",
                             "15/1/2024 25:00:00",
                             "15/1/2024 10:00:00 (CET)",
                             "1/15/2024 10:00:00 AM",
                             "15-1-2024"};
  for (const char* text : bad) EXPECT_THROW(StrToDateTime(text, es), EConvertError) << text;
}

TEST(DateTimeText, StripSecondsTruncatesToTheMinute) {
  EXPECT_DOUBLE_EQ(StripSeconds(At(2024, 1, 15, 10, 59, 59, 999)), At(2024, 1, 15, 10, 59));
  EXPECT_DOUBLE_EQ(StripSeconds(At(2024, 1, 15, 0, 0, 30)), At(2024, 1, 15));
  EXPECT_DOUBLE_EQ(StripSeconds(At(1899, 12, 29, 6, 0, 45)), At(1899, 12, 29, 6, 0));  // before the epoch
}

TEST(DateTimeText, TheTestSeamReplacesTheRegionalSettings) {
  SetRegionalSettingsForTesting(QLocale("en_US"));
  EXPECT_EQ(DateTimeToStr(At(2024, 1, 5)), "1/5/2024");
  SetRegionalSettingsForTesting(QLocale("es_ES"));
  EXPECT_EQ(DateTimeToStr(At(2024, 1, 5)), "5/1/2024");
  SetRegionalSettingsForTesting(std::nullopt);
}

class RegionalEnvironment : public TempEnvTest {};

TEST_F(RegionalEnvironment, LcAllBeatsLcTimeBeatsLang) {
  struct Case {
    const char *all, *time, *lang;
    QLocale::Language expected;
  };
  const Case cases[] = {
      {"es_ES.UTF-8", "en_US.UTF-8", "ca_ES.UTF-8", QLocale::Spanish},
      {"", "en_US.UTF-8", "ca_ES.UTF-8", QLocale::English},
      {nullptr, nullptr, "ca_ES.UTF-8@valencia", QLocale::Catalan},
      {"C", "en_US.UTF-8", nullptr, QLocale::C},
      {nullptr, "POSIX", "es_ES", QLocale::C},
      {nullptr, nullptr, nullptr, QLocale::C},
  };
  for (const Case& c : cases) {
    const std::pair<const char*, const char*> vars[] = {
        {"LC_ALL", c.all}, {"LC_TIME", c.time}, {"LANG", c.lang}};
    for (const auto& [name, value] : vars) value ? env.SetEnv(name, value) : env.UnsetEnv(name);
    EXPECT_EQ(RegionalSettingsFromEnvironment().language(), c.expected)
        << (c.all ? c.all : "-") << " " << (c.time ? c.time : "-") << " " << (c.lang ? c.lang : "-");
  }
}

namespace {
// Dates shown inside texts take the interface language: the regional settings only when they are
// of that language (their region's order kept), else that language's own.
class InterfaceDates : public TempEnvTest {
 protected:
  void SetUp() override {
    const QString dir = env.Path("languages");
    for (const char* code : {"en", "ca"})
      TempEnv::WriteFile(dir + "/Prog." + code + ".po",
                         QByteArray("msgid \"\"\nmsgstr \"Language: ") + code + "\\n\"\n");
    SetCatalogueLocation(dir, "Prog");
  }
  void TearDown() override {
    SetDefaultLang("es");
    SetRegionalSettingsForTesting(std::nullopt);
  }
};
}  // namespace

TEST_F(InterfaceDates, FollowTheInterfaceLanguageAndKeepARegionOfThatLanguage) {
  const TDateTime when = EncodeDateTime({2024, 1, 15, 14, 3, 9, 0});
  const struct {
    const char* regional;
    const char* language;
    const char* locale;  // whose text is expected
  } cases[] = {
      {"en_US", "es", "es"},     // a Spanish sentence gets no English month or order
      {"en_GB", "es", "es"},     //
      {"es_MX", "es", "es_MX"},  // the player's own region of the language stays
      {"es_ES", "en", "en"},     //
      {"en_GB", "en", "en_GB"},  //
      {"en_US", "ca", "ca"},     //
      {"C", "es", "es"},         // no regional settings at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.regional) + " / " + c.language);
    SetRegionalSettingsForTesting(QLocale(c.regional));
    SetDefaultLang(c.language);
    ASSERT_EQ(GetDefaultLang(), c.language);
    EXPECT_EQ(InterfaceLocale(), QLocale(c.locale));
    EXPECT_EQ(DateTimeText(when), DateTimeToStr(when, QLocale(c.locale)));
    EXPECT_EQ(DateTimeTextNever(0.0), rsNever());
  }
  // What the game list stores keeps the regional settings, whatever the interface says.
  SetRegionalSettingsForTesting(QLocale("en_US"));
  SetDefaultLang("es");
  EXPECT_EQ(DateTimeToStr(when), DateTimeToStr(when, QLocale("en_US")));
  EXPECT_NE(DateTimeText(when), DateTimeToStr(when));
}
