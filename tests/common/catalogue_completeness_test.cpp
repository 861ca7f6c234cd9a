// Every translatable text of both programs has a finished translation in every shipped catalogue,
// and no translation loses or changes a placeholder of its original. The texts are taken from the
// sources by lupdate at test time, so a text added without its translations fails here.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "common/pluralforms.h"
#include "common/poreader.h"

namespace {

struct Text {
  QString disambiguation;
  QString source;
  bool numerus = false;
  QString where;
};

struct Program {
  QString name;
  QStringList folders;  // the source folders whose texts the program shows
};

const Program kPrograms[] = {
    {"Sorvane", {"src/common", "src/engine", "src/widgets", "src/app", "src/cli"}},
    {"SorvaneSetup", {"src/common", "src/engine/zip", "src/widgets", "src/installer"}},
};

// The languages every program ships besides Spanish, the language of the sources.
const QStringList kLanguages{"en", "ca"};

QString SourceDir() { return QStringLiteral(SORVANE_SOURCE_DIR); }

QString Lupdate() {
  const QString fromEnv = qEnvironmentVariable("LUPDATE");
  if (!fromEnv.isEmpty()) return fromEnv;
  for (const QString& dir :
       {QLibraryInfo::path(QLibraryInfo::BinariesPath),
        QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath), QStringLiteral("/usr/lib/qt6/bin")}) {
    if (QFileInfo(dir + "/lupdate").isExecutable()) return dir + "/lupdate";
  }
  return QStringLiteral("lupdate");
}

// The program's texts as lupdate finds them; an empty optional when lupdate could not run.
std::optional<QList<Text>> ExtractTexts(const Program& program, QString* error) {
  QTemporaryDir tmp;
  const QString ts = tmp.path() + "/texts.ts";
  QStringList args{"-silent",    "-recursive", "-extensions", "cpp,h,ui",
                   "-locations", "absolute",   "-no-obsolete"};
  for (const QString& f : program.folders)
    if (QFileInfo(SourceDir() + "/" + f).isDir()) args << SourceDir() + "/" + f;
  args << "-ts" << ts;
  QProcess p;
  p.start(Lupdate(), args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    *error = "lupdate failed: " + p.errorString() + " " + QString::fromUtf8(p.readAllStandardError());
    return std::nullopt;
  }
  QFile f(ts);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = "lupdate wrote no " + ts;
    return std::nullopt;
  }
  QList<Text> texts;
  QXmlStreamReader xml(&f);
  Text cur;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"message") {
      cur = Text{};
      cur.numerus = xml.attributes().value("numerus") == u"yes";
    } else if (xml.name() == u"location" && cur.where.isEmpty()) {
      cur.where = QDir::cleanPath(tmp.path() + "/" + xml.attributes().value("filename").toString())
                      .remove(SourceDir() + "/") +
                  ":" + xml.attributes().value("line").toString();
    } else if (xml.name() == u"source") {
      cur.source = xml.readElementText();
    } else if (xml.name() == u"comment") {
      cur.disambiguation = xml.readElementText();
    } else if (xml.name() == u"translation") {
      // The last child of a message: the message is complete.
      if (!cur.source.isEmpty()) texts.append(cur);
    }
  }
  if (xml.hasError()) {
    *error = "unreadable lupdate output: " + xml.errorString();
    return std::nullopt;
  }
  return texts;
}

}  // namespace

// The placeholders of a text, sorted: "%game%"-style names, Qt's "%1", "%L1" and "%n", and every
// other lone "%" (as in "50 %"), which must survive translation too.
QStringList Placeholders(const QString& text) {
  static const QRegularExpression re(QStringLiteral(R"(%[A-Za-z_][A-Za-z0-9_]*%|%L?[0-9]{1,2}|%n|%)"));
  QStringList out;
  for (auto it = re.globalMatch(text); it.hasNext();) out << it.next().captured();
  out.sort();
  return out;
}

namespace {

TEST(CataloguePlaceholders, AreFoundWhereverTheyStand) {
  struct Case {
    const char* text;
    QStringList expected;
  };
  const Case cases[] = {
      {"Copia de %game% del %dateCF%", {"%dateCF%", "%game%"}},
      {"%1 de %2 (%L3)", {"%1", "%2", "%L3"}},
      {"%n partidas", {"%n"}},
      {"Progreso: 50 %", {"%"}},
      {"Sin marcadores", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QStringList expected = c.expected;
    expected.sort();
    EXPECT_EQ(Placeholders(QString::fromUtf8(c.text)), expected);
  }
}

TEST(Catalogues, TranslateEveryTextOfBothProgramsAndKeepThePlaceholders) {
  QStringList problems;
  for (const Program& program : kPrograms) {
    QString error;
    const auto texts = ExtractTexts(program, &error);
    ASSERT_TRUE(texts) << error.toStdString();
    if (texts->isEmpty()) continue;

    // Every catalogue of the program that lies in languages/, and at least the languages we ship.
    QStringList files;
    for (const QString& lang : kLanguages) files << program.name + "." + lang + ".po";
    for (const QString& f : QDir(SourceDir() + "/languages").entryList({program.name + ".*.po"}, QDir::Files))
      if (!files.contains(f)) files << f;

    for (const QString& file : files) {
      const QString path = SourceDir() + "/languages/" + file;
      QString parseError;
      const auto catalogue = ReadPoFile(path, &parseError);
      if (!catalogue) {
        problems << file + ": cannot be read: " + parseError;
        continue;
      }
      const PluralForms rule =
          PluralForms::Parse(catalogue->HeaderField("Plural-Forms")).value_or(PluralForms::DefaultRule());
      QMap<QPair<QString, QString>, const PoEntry*> byKey;
      for (const PoEntry& e : catalogue->entries) byKey.insert({e.context, e.msgid}, &e);

      for (const Text& t : *texts) {
        const QString label = file + ": \"" + t.source + "\"" +
                              (t.disambiguation.isEmpty() ? "" : " [" + t.disambiguation + "]") + " (" +
                              t.where + ")";
        const PoEntry* e = byKey.value({t.disambiguation, t.source});
        if (!e) {
          problems << label + ": no entry";
          continue;
        }
        if (e->fuzzy) {
          problems << label + ": fuzzy";
          continue;
        }
        const int forms = t.numerus ? rule.Count() : 1;
        for (int i = 0; i < forms; ++i) {
          const QString translation = e->msgstr.value(i);
          if (translation.isEmpty()) {
            problems << label + (t.numerus ? QString(": form %1 untranslated").arg(i) : ": untranslated");
          } else if (Placeholders(translation) != Placeholders(t.source)) {
            problems << label + ": placeholders " + Placeholders(t.source).join(' ') + " became " +
                            Placeholders(translation).join(' ') + " in \"" + translation + "\"";
          }
        }
      }
    }
  }
  EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problem(s):\n" << problems.join('\n').toStdString();
}

// lupdate finds a text only where the literal itself is the argument of tr() or translate(); a
// wrapper such as T(const char* s) { return tr(s); } hides every text passed through it from the
// catalogues and from the test above.
TEST(Catalogues, EveryTranslatedTextIsALiteralThatLupdateSees) {
  static const QRegularExpression call(QStringLiteral(
      R"re((QCoreApplication::translate\s*\(\s*(?![\s"])|QCoreApplication::translate\s*\(\s*"(?:[^"\\]|\\.)*"\s*,\s*(?![\s"])|(?<![\w:.>])(?:QObject::)?tr\s*\(\s*(?![\s")])))re"));
  static const QRegularExpression lineComment(QStringLiteral(R"(^\s*//[^\n]*)"),
                                              QRegularExpression::MultilineOption);
  ASSERT_TRUE(call.isValid()) << call.errorString().toStdString();
  QStringList problems;
  for (const QString& folder : {"src/common", "src/engine", "src/widgets", "src/app", "src/installer"}) {
    QDirIterator it(SourceDir() + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
      const QString text = QString::fromUtf8(f.readAll()).remove(lineComment);
      for (auto m = call.globalMatch(text); m.hasNext();) {
        const auto hit = m.next();
        const int line = text.left(hit.capturedStart()).count(u'\n') + 1;
        problems << QString("%1:%2: %3...")
                        .arg(QString(path).remove(SourceDir() + "/"))
                        .arg(line)
                        .arg(text.mid(hit.capturedStart(), 60).simplified());
      }
    }
  }
  EXPECT_TRUE(problems.isEmpty()) << "texts lupdate cannot see:\n" << problems.join('\n').toStdString();
}

}  // namespace
