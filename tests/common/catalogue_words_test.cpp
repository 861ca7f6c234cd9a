// The words of both programs, read from the shipped catalogues: the Spanish source texts (msgid)
// and each translation. A rule names the language it holds for and what must not appear; the
// Spanish texts speak to the player as "tú", in sentence case, in Spanish and in Linux terms.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "common/poreader.h"

namespace {

struct Rule {
  const char* language;  // "es": the source texts; "en", "ca": that catalogue's translations
  const char* pattern;   // case-insensitive unless it starts with (?-i)
  const char* why;
};

const Rule kRules[] = {
    {"es", R"(\bbackups?\b)", "English inside a Spanish sentence: \"copia de seguridad\""},
    {"es", R"(\bpartidas? salvadas?\b)", "the program says \"partidas guardadas\""},
    {"es", R"(\busted(es)?\b)", "the program speaks as tú"},
    // At the start of a sentence or after "o"/"y" (elsewhere "que cierre" is a subjunctive).
    {"es",
     R"((^|[.!?:¡\n]\s*|\b[oy]\s+)(consulte|vuelva|pulse|seleccione|compruebe|introduzca|elija|cierre|modifique|espere|haga|reinicie|instale|escriba|no modifique)\b)",
     "a usted imperative: the program speaks as tú"},
    {"es", R"(\b(inténtelo|asegúrese|compruébelo|ciérrelo|indíquelo)\b)",
     "a usted imperative: the program speaks as tú"},
    {"es", R"(\bse lo (indica|indique|pide)\b)", "a usted pronoun: the program speaks as tú"},
    {"es", R"(^&?Volver$)", "a wizard's back button is \"Atrás\" in both programs"},
    {"es", R"(^Castellano$)", "the language is named \"Español\", as the settings name it"},
    {"es", R"(\bel registro\b)", "Windows' registry: Linux has settings files"},
    {"en", R"(\bregistry\b)", "Windows' registry: Linux has settings files"},
    {"ca", R"(\bel registre\b)", "Windows' registry: Linux has settings files"},
    {"es", R"(\.exe\b|\bEXE\b|\bWindows\b|\bMicrosoft\b)", "a Windows word in a Linux program"},
    {"en", R"(\.exe\b|\bEXE\b|\bWindows\b|\bMicrosoft\b)", "a Windows word in a Linux program"},
    {"ca", R"(\.exe\b|\bEXE\b|\bWindows\b|\bMicrosoft\b)", "a Windows word in a Linux program"},
    {"en", R"(\bparted\b)", "saves that went apart have diverged"},
    {"en", R"(\b(seleccione|pulse|consulte)\b)", "the Spanish half of a two-language label speaks as tú too"},
    {"ca", R"(\bbackups?\b|\bvostè\b)", "Catalan says \"còpia de seguretat\" and speaks as tu"},
};

// What a rule reads of a text: a command or option the user types is not a word of the sentence
// ("sorvane backup", the usage's "  backup GAME..." lines, «sorvane restore»).
QString Sentence(QString text) {
  static const QRegularExpression typed(
      QStringLiteral(R"(«[^»]*»|\bsorvane [a-z-]+|^  +[a-z][a-z, |-]*[A-Z.]*[^\n]*$)"),
      QRegularExpression::MultilineOption);
  return text.remove(typed);
}

// Short labels (titles, buttons, menu entries, column headings) in sentence case: no capital
// after the first word, but for names.
QStringList TitleCaseWords(const QString& text) {
  const QString plain = QString(text).remove(u'&');
  if (plain.contains(u'/') || plain.contains(u'\n') || plain.contains(u'.') || plain.split(u' ').size() > 8)
    return {};
  static const QStringList names{"Sorvane",  "Tervalon",  "Google", "Drive",           "Dropbox",  "MEGAsync",
                                 "OneDrive", "Syncthing", "Qt",     "SQLite",          "CRC",      "ZIP",
                                 "JSON",     "URL",       "HOME",   "XDG_CONFIG_HOME", "Language", "Linux"};
  QStringList found;
  const QStringList words = plain.split(u' ', Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < words.size(); ++i) {
    QString w = words[i];
    while (!w.isEmpty() && !w.back().isLetterOrNumber()) w.chop(1);
    if (w.isEmpty() || !w[0].isUpper() || names.contains(w) || w.startsWith(u'%')) continue;
    if (words[i - 1].endsWith(u':')) continue;  // a new clause
    found << w;
  }
  return found;
}

struct Text {
  QString catalogue;
  QString language;
  QString text;
};

// Every source text once per program, and every translation of every catalogue.
QList<Text> ShippedTexts() {
  QList<Text> out;
  const QDir dir(QStringLiteral(SORVANE_SOURCE_DIR "/languages"));
  QSet<QString> sourcesSeen;
  for (const QString& file : dir.entryList({"*.po"}, QDir::Files)) {
    const QString language = file.section(u'.', -2, -2);
    QString error;
    const auto po = ReadPoFile(dir.filePath(file), &error);
    EXPECT_TRUE(po) << file.toStdString() << ": " << error.toStdString();
    if (!po) continue;
    for (const PoEntry& e : po->entries) {
      for (const QString& source : {e.msgid, e.msgidPlural})
        if (!source.isEmpty() && !sourcesSeen.contains(file.section(u'.', 0, 0) + source)) {
          sourcesSeen.insert(file.section(u'.', 0, 0) + source);
          out.append({file, QStringLiteral("es"), source});
        }
      for (const QString& translation : e.msgstr)
        if (!translation.isEmpty()) out.append({file, language, translation});
    }
  }
  return out;
}

TEST(CatalogueWords, NoTextBreaksARuleOfItsLanguage) {
  const QList<Text> texts = ShippedTexts();
  ASSERT_GT(texts.size(), 1000) << "the catalogues were not read";
  for (const Rule& rule : kRules) {
    QString pattern = QString::fromUtf8(rule.pattern);
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (pattern.startsWith(QLatin1String("(?-i)")))
      pattern.remove(0, 5);
    else
      options |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression re(pattern, options);
    ASSERT_TRUE(re.isValid()) << rule.pattern;
    for (const Text& t : texts) {
      if (t.language != QLatin1String(rule.language)) continue;
      EXPECT_FALSE(re.match(Sentence(t.text)).hasMatch())
          << rule.why << "\n  " << t.catalogue.toStdString() << ": " << t.text.toStdString();
    }
  }
}

TEST(CatalogueWords, SpanishLabelsAreInSentenceCase) {
  for (const Text& t : ShippedTexts()) {
    if (t.language != QLatin1String("es")) continue;
    EXPECT_EQ(TitleCaseWords(t.text), QStringList())
        << t.catalogue.toStdString() << ": " << t.text.toStdString();
  }
}

// The rules themselves catch what they are for (and let through what they must).
TEST(CatalogueWords, TheRulesTellAFaultFromASentence) {
  EXPECT_EQ(TitleCaseWords("Añadir Juego"), QStringList{"Juego"});
  EXPECT_EQ(TitleCaseWords("Resultado de la Desinstalación"), QStringList{"Desinstalación"});
  EXPECT_EQ(TitleCaseWords("Acerca de Sorvane"), QStringList());
  EXPECT_EQ(TitleCaseWords("Página web de Tervalon:"), QStringList());
  EXPECT_EQ(Sentence("Uso:\n  backup GAME... | --all     hace copias de seguridad\n"), "Uso:\n\n");
  EXPECT_EQ(Sentence("Mira «sorvane list» y sorvane restore."), "Mira  y .");
}

}  // namespace
