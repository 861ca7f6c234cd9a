// The PO reader and the translator built on it, over small catalogue fixtures.
#include "common/poreader.h"

#include <gtest/gtest.h>

#include <QFile>

#include "common/pluralforms.h"
#include "common/potranslator.h"
#include "support/tempenv.h"

namespace {

QString Fixture(const char* name) { return QStringLiteral(SORVANE_TEST_DATA_DIR "/po/") + name; }

const PoEntry* Find(const PoCatalogue& c, const QString& msgid, const QString& context = {}) {
  for (const PoEntry& e : c.entries)
    if (e.msgid == msgid && e.context == context) return &e;
  return nullptr;
}

TEST(PoReader, ReadsEveryKindOfEntryOfAValidCatalogue) {
  QString error;
  const auto c = ReadPoFile(Fixture("valid.po"), &error);
  ASSERT_TRUE(c) << error.toStdString();
  EXPECT_EQ(c->HeaderField("Language"), "en");
  EXPECT_EQ(c->HeaderField("plural-forms"), "nplurals=2; plural=(n != 1);");

  const PoEntry* multi = Find(*c, QStringLiteral("Primera línea\nsegunda línea"));
  ASSERT_TRUE(multi);
  EXPECT_EQ(multi->msgstr, QStringList{"First line\nsecond line"});

  const PoEntry* escapes = Find(*c, QStringLiteral("Tab\tcomillas \"x\" barra \\ retorno\r fin"));
  ASSERT_TRUE(escapes);
  EXPECT_EQ(escapes->msgstr.value(0), "Tab\tquotes \"x\" slash \\ return\r end");

  const PoEntry* verb = Find(*c, "Copia", "verbo");
  ASSERT_TRUE(verb);
  EXPECT_TRUE(verb->hasContext);
  EXPECT_EQ(verb->msgstr.value(0), "Copy");

  ASSERT_TRUE(Find(*c, "Dudoso"));
  EXPECT_TRUE(Find(*c, "Dudoso")->fuzzy);
  EXPECT_TRUE(Find(*c, QStringLiteral("Dudoso también"))->fuzzy);
  EXPECT_FALSE(Find(*c, "A la espera")->fuzzy);

  const PoEntry* plural = Find(*c, "%n partida(s)");
  ASSERT_TRUE(plural);
  EXPECT_TRUE(plural->plural);
  EXPECT_EQ(plural->msgidPlural, "%n partidas");
  EXPECT_EQ(plural->msgstr, (QStringList{"%n save", "%n saves"}));

  EXPECT_FALSE(Find(*c, "Antiguo")) << "obsolete entries are not entries";
  EXPECT_FALSE(Find(*c, "")) << "the header is not an entry";
}

TEST(PoReader, AcceptsByteOrderMarkCarriageReturnsAndLatin1) {
  const auto crlf = ReadPoFile(Fixture("crlf-bom.po"));
  ASSERT_TRUE(crlf);
  ASSERT_TRUE(Find(*crlf, "Nube"));
  EXPECT_EQ(Find(*crlf, "Nube")->msgstr.value(0), "Cloud");

  const auto latin1 = ReadPoFile(Fixture("latin1.po"));
  ASSERT_TRUE(latin1);
  ASSERT_TRUE(Find(*latin1, QStringLiteral("Canción")));
  EXPECT_EQ(Find(*latin1, QStringLiteral("Canción"))->msgstr.value(0), QStringLiteral("Cançó"));
}

TEST(PoReader, RefusesDamagedCatalogues) {
  for (const char* name :
       {"unterminated.po", "missing-msgstr.po", "missing-msgstr-at-end.po", "unknown-escape.po",
        "text-after-quote.po", "stray-text.po", "stray-string.po", "msgstr-without-msgid.po",
        "invalid-utf8.po", "binary-junk.po", "nul-byte.po", "does-not-exist.po"}) {
    SCOPED_TRACE(name);
    QString error;
    EXPECT_FALSE(ReadPoFile(Fixture(name), &error));
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(PoReader, DecodesEscapes) {
  struct Case {
    const char* escaped;
    QString expected;
  };
  const Case cases[] = {
      {R"(a\nb)", "a\nb"},
      {R"(\t\r\\\")", "\t\r\\\""},
      {R"(\101\102C)", "ABC"},               // octal, up to three digits
      {R"(\1011)", "A1"},                    // a fourth digit is text
      {R"(\x41\x4a)", "AJ"},                 // hex, up to two digits
      {R"(\xc3\xa9)", QStringLiteral("é")},  // bytes of UTF-8 decode as one character
      {R"(50 %)", "50 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    const QByteArray po = QByteArray("msgid \"x\"\nmsgstr \"") + c.escaped + "\"\n";
    const auto cat = ParsePo(po);
    ASSERT_TRUE(cat);
    ASSERT_EQ(cat->entries.size(), 1);
    EXPECT_EQ(cat->entries[0].msgstr.value(0), c.expected);
  }
  for (const char* bad : {R"(\x)", R"(\777)", R"(ends with \)"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParsePo(QByteArray("msgid \"x\"\nmsgstr \"") + bad + "\"\n"));
  }
}

class PoReaderSize : public TempEnvTest {};

TEST_F(PoReaderSize, RefusesAFileLargerThanTheLimitUnread) {
  // A valid catalogue padded with comment lines to exactly the limit, then one byte more.
  QByteArray po = "msgid \"Nube\"\nmsgstr \"Cloud\"\n";
  const QByteArray line = "# padding padding padding padding padding padding padding padding\n";
  while (po.size() + line.size() <= kMaxCatalogueBytes) po += line;
  po += QByteArray(kMaxCatalogueBytes - po.size() - 1, '#') + '\n';
  ASSERT_EQ(po.size(), kMaxCatalogueBytes);
  TempEnv::WriteFile(env.Path("limit.po"), po);
  TempEnv::WriteFile(env.Path("over.po"), po + "\n");

  EXPECT_TRUE(ReadPoFile(env.Path("limit.po")));
  EXPECT_FALSE(ReadPoFile(env.Path("over.po")));
}

TEST(PluralForms, EvaluatesTheRulesOfCatalogues) {
  struct Case {
    const char* header;
    unsigned long long n;
    int index;
  };
  const char* polish =
      "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);";
  const Case cases[] = {
      {"nplurals=2; plural=(n != 1);", 1, 0},
      {"nplurals=2; plural=(n != 1);", 0, 1},
      {"nplurals=2; plural=(n != 1);", 7, 1},
      {"nplurals=2; plural=n>1;", 0, 0},  // French counts zero as singular
      {"nplurals=2; plural=n>1;", 2, 1},
      {polish, 1, 0},
      {polish, 3, 1},
      {polish, 13, 2},
      {polish, 22, 1},
      {polish, 25, 2},
      {"nplurals=1; plural=0;", 5, 0},
      {"nplurals=2; plural=!(n <= 1);", 1, 0},
      {"nplurals=3; plural=n * 2 - 1;", 1, 1},
      {"nplurals=2; plural=n;", 5, -1},             // an index the catalogue does not have
      {"nplurals=2; plural=10 / (n - 2);", 2, -1},  // division by zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " n=" + std::to_string(c.n));
    const auto rule = PluralForms::Parse(QString::fromLatin1(c.header));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->IndexFor(c.n), c.index);
  }
  for (const char* malformed :
       {"", "plural=(n != 1);", "nplurals=2; plural=(n != 1;", "nplurals=0; plural=0;",
        "nplurals=2; plural=n & 1;", "nplurals=2; plural=x;", "nplurals=2; plural=n n;"}) {
    SCOPED_TRACE(malformed);
    EXPECT_FALSE(PluralForms::Parse(QString::fromLatin1(malformed)));
  }
}

// Hostile rules: deep nesting must not exhaust the stack, and a long rule must not take time
// in proportion to its square. Both are refused, so the translator uses the default rule.
TEST(PluralForms, RefusesRulesTooDeepOrTooLong) {
  const auto nested = [](int depth) {
    return QStringLiteral("nplurals=2; plural=") + QString(depth, QLatin1Char('(')) + QStringLiteral("n!=1") +
           QString(depth, QLatin1Char(')')) + QLatin1Char(';');
  };
  const auto shallow = PluralForms::Parse(nested(20));
  ASSERT_TRUE(shallow);
  EXPECT_EQ(shallow->IndexFor(2), 1);
  EXPECT_FALSE(PluralForms::Parse(nested(PluralForms::kMaxDepth + 1)));
  EXPECT_FALSE(PluralForms::Parse(nested(30000)));
  QString negations = QStringLiteral("nplurals=2; plural=") + QString(200, QLatin1Char('!')) + "n;";
  EXPECT_FALSE(PluralForms::Parse(negations));

  QString sum = QStringLiteral("nplurals=2; plural=");
  for (int i = 0; i < 300000; ++i) sum += QStringLiteral("n+");
  sum += QStringLiteral("0;");
  EXPECT_FALSE(PluralForms::Parse(sum));

  const QByteArray body = "msgid \"%n archivo\"\nmsgid_plural \"%n archivos\"\n"
                          "msgstr[0] \"uno\"\nmsgstr[1] \"varios\"\n";
  PoTranslator t;
  t.SetCatalogue(*ParsePo("msgid \"\"\nmsgstr \"Plural-Forms: " + nested(30000).toLatin1() + "\\n\"\n\n" + body));
  EXPECT_EQ(t.translate("AnyClass", "%n archivo", nullptr, 1), "uno");
  EXPECT_EQ(t.translate("AnyClass", "%n archivo", nullptr, 4), "varios");
}

// Looks a text up the way tr() and QCoreApplication::translate() do.
QString Lookup(const PoTranslator& t, const char* source, const char* disambiguation = nullptr, int n = -1) {
  return t.translate("AnyClass", source, disambiguation, n);
}

TEST(PoTranslator, AnswersByDisambiguationAndSourceTextWhateverTheQtContext) {
  PoTranslator t;
  ASSERT_TRUE(t.LoadCatalogue(Fixture("valid.po")));
  EXPECT_FALSE(t.isEmpty());
  struct Case {
    const char* source;
    const char* disambiguation;
    int n;
    QString expected;  // null: untranslated, Qt keeps the source text
  };
  const Case cases[] = {
      {"A la espera", nullptr, -1, "Idle"},
      {"Copia", "verbo", -1, "Copy"},
      {"Copia", "sustantivo", -1, "Backup"},
      {"Copia", nullptr, -1, "Copy (plain)"},
      {"Copia", "", -1, "Copy (plain)"},
      {"Copia", "adjetivo", -1, QString()},  // no entry for that meaning
      {"Dudoso", nullptr, -1, QString()},    // fuzzy
      {"Sin traducir", nullptr, -1, QString()},
      {"Antiguo", nullptr, -1, QString()},  // obsolete
      {"No existe", nullptr, -1, QString()},
      {"%n partida(s)", nullptr, 1, "%n save"},
      {"%n partida(s)", nullptr, 0, "%n saves"},
      {"%n partida(s)", nullptr, 2, "%n saves"},
      {"%n partida(s)", nullptr, -1, "%n save"},
      {"%n juego(s)", nullptr, 1, "%n game"},
      {"%n juego(s)", nullptr, 3, QString()},  // that form is untranslated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " / " + (c.disambiguation ? c.disambiguation : "-") + " / " +
                 std::to_string(c.n));
    const QString got = Lookup(t, c.source, c.disambiguation, c.n);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(got.isNull(), c.expected.isNull());
  }
  // The Qt context plays no part: the same text under another class gets the same answer.
  EXPECT_EQ(t.translate("unitmain", "A la espera"), "Idle");
}

TEST(PoTranslator, UsesTheCataloguesPluralRuleOrOneFormForOne) {
  const QByteArray body =
      "msgid \"%n archivo\"\nmsgid_plural \"%n archivos\"\n"
      "msgstr[0] \"uno\"\nmsgstr[1] \"pocos\"\nmsgstr[2] \"muchos\"\n";
  PoTranslator threeForms;
  threeForms.SetCatalogue(*ParsePo(
      "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n<5 ? 1 : 2);\\n\"\n\n" + body));
  EXPECT_EQ(Lookup(threeForms, "%n archivo", nullptr, 1), "uno");
  EXPECT_EQ(Lookup(threeForms, "%n archivo", nullptr, 3), "pocos");
  EXPECT_EQ(Lookup(threeForms, "%n archivo", nullptr, 9), "muchos");

  PoTranslator noRule;  // no header, or a rule that does not parse: one form for 1, one for the rest
  noRule.SetCatalogue(
      *ParsePo("msgid \"\"\nmsgstr \"Plural-Forms: nplurals=3; plural=(n==1 ?;\\n\"\n\n" + body));
  EXPECT_EQ(Lookup(noRule, "%n archivo", nullptr, 1), "uno");
  EXPECT_EQ(Lookup(noRule, "%n archivo", nullptr, 9), "pocos");
}

TEST(PoTranslator, ADamagedCatalogueLeavesTheTranslatorEmpty) {
  PoTranslator t;
  ASSERT_TRUE(t.LoadCatalogue(Fixture("valid.po")));
  EXPECT_FALSE(t.LoadCatalogue(Fixture("unterminated.po")));
  EXPECT_TRUE(t.isEmpty());
  EXPECT_TRUE(Lookup(t, "A la espera").isNull());
}

}  // namespace
