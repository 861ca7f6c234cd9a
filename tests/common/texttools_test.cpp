#include "common/texttools.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

namespace {
// Stands in for a loaded catalogue: the words of the helpers in English.
class EnglishWords : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (QByteArray(context) != "unittools") return {};
    const QByteArray s(source);
    if (s == "Sí") return "Yes";
    if (s == "Nunca") return "Never";
    return {};
  }
  bool isEmpty() const override { return false; }
};
}  // namespace

TEST(TextTools, BooleansUseTheSpanishWordsAndOnlyTheExactYesIsTrue) {
  EXPECT_EQ(Bool2Str(true), "Sí");
  EXPECT_EQ(Bool2Str(false), "No");
  const std::pair<const char*, bool> cases[] = {
      {"Sí", true}, {"si", false}, {"SI", false}, {"Si", false}, {"No", false}, {"", false}, {"Si ", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Str2Bool(QString::fromUtf8(text)), expected) << text;
}

TEST(TextTools, TheWordsFollowTheLanguageInEffectAtEachCall) {
  EnglishWords english;
  QCoreApplication::installTranslator(&english);
  EXPECT_EQ(Bool2Str(true), "Yes");
  EXPECT_EQ(rsNever(), "Never");
  EXPECT_TRUE(Str2Bool("Yes"));
  EXPECT_FALSE(Str2Bool("Sí"));  // written while Spanish was in effect
  QCoreApplication::removeTranslator(&english);
  EXPECT_EQ(Bool2Str(true), "Sí");
}

TEST(TextTools, ParStrCountsEveryFieldAndNeverTrims) {
  struct Case {
    const char* text;
    quint8 index;
    char separator;
    const char* expected;
  };
  const Case cases[] = {
      {"0.11.3.0", 2, '.', "11"}, {"0.11.3.0", 4, '.', "0"}, {"0.11.3.0", 5, '.', ""},
      {"a..b", 3, '.', "b"},      {"a..b", 2, '.', ""},      {"abc", 1, '.', "abc"},
      {"abc", 2, '.', ""},        {"abc", 0, '.', ""},       {"", 1, '.', ""},
      {".a.", 1, '.', ""},        {".a.", 3, '.', ""},       {" x ;y", 1, ';', " x "},
      {"k=v=w", 2, '=', "v"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParStr(c.text, c.index, QLatin1Char(c.separator)), c.expected)
        << c.text << " #" << int(c.index);
  // Beyond 255 fields the counter keeps counting; field 255 is still found.
  QString many;
  for (int i = 1; i <= 300; ++i) many += QString::number(i) + ",";
  EXPECT_EQ(ParStr(many, 255, QLatin1Char(',')), "255");
}
