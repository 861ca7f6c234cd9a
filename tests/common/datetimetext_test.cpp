#include "common/datetimetext.h"

#include <gtest/gtest.h>

#include "common/errors.h"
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
