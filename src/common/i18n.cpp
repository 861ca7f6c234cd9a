#include "common/i18n.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <optional>

#include "buildsettings.h"
#include "common/languagecode.h"
#include "common/potranslator.h"

QList<TLanguages> Languages;

QString rsLES() { return QCoreApplication::translate("unitcommon", "Español"); }
QString rsLEN() { return QCoreApplication::translate("unitcommon", "Inglés"); }
QString rsLCA() { return QCoreApplication::translate("unitcommon", "Catalán"); }
QString rsLNone() { return QCoreApplication::translate("unitcommon", "Ninguno"); }
QString rsTranslatedBy() { return QCoreApplication::translate("unitcommon", "Traducido por"); }

void InitializeI18N() {
  const QString translator = QStringLiteral(SORVANE_TRANSLATOR_NAME);
  Languages = {
      {QStringLiteral("es"), QStringLiteral("Español"), rsLES(), translator},
      {QStringLiteral("en"), QStringLiteral("English"), rsLEN(), translator},
      {QStringLiteral("ca"), QStringLiteral("Català"), rsLCA(), translator},
      {QString(), QStringLiteral("None"), rsLNone(), translator},
  };
}

namespace {

// Spanish is the language of the source texts: it needs no catalogue of ours.
const QString kSourceLanguage = QStringLiteral("es");

struct State {
  bool haveStartArgs = false;
  QStringList startArgs;
  bool haveLocation = false;
  QString folder;
  QString program;
  QString current = kSourceLanguage;
  QPointer<PoTranslator> catalogue;
  QPointer<QTranslator> qtTexts;
};

State& St() {
  static State s;
  return s;
}

QString Folder() {
  return St().haveLocation ? St().folder
                           : QCoreApplication::applicationDirPath() + QStringLiteral("/languages");
}

QString Program() {
  return St().haveLocation ? St().program
                           : QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

struct Choice {
  QString code;
  PoTranslator* catalogue = nullptr;  // null for the source language
};

// The first candidate with a catalogue that loads; a damaged one is passed over like a missing one.
std::optional<Choice> Load(const QString& id) {
  const QStringList candidates = LanguageCandidates(id);
  for (const QString& code : candidates) {
    const QString path = FindCatalogue(Folder(), Program(), code);
    if (path.isEmpty()) continue;
    auto* t = new PoTranslator(QCoreApplication::instance());
    if (t->LoadCatalogue(path)) return Choice{code, t};
    delete t;
  }
  if (!candidates.isEmpty() && candidates.last() == kSourceLanguage) return Choice{kSourceLanguage, nullptr};
  return std::nullopt;
}

// Qt's own texts (standard buttons, context menus of edit boxes) come from Qt's catalogues: one
// beside ours when shipped, else the system's.
QTranslator* LoadQtTexts(const QString& code) {
  auto* t = new QTranslator(QCoreApplication::instance());
  const QString name = QStringLiteral("qtbase_") + code;
  if ((!Folder().isEmpty() && t->load(name, Folder())) ||
      t->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return t;
  delete t;
  return nullptr;
}

void Install(const Choice& choice) {
  State& s = St();
  for (QTranslator* old : {static_cast<QTranslator*>(s.catalogue.data()), s.qtTexts.data()}) {
    if (!old) continue;
    QCoreApplication::removeTranslator(old);
    delete old;
  }
  s.qtTexts = LoadQtTexts(choice.code);
  if (s.qtTexts) QCoreApplication::installTranslator(s.qtTexts);
  s.catalogue = choice.catalogue;
  if (s.catalogue) QCoreApplication::installTranslator(s.catalogue);
  s.current = choice.code;
  // Qt posts LanguageChange to the windows; deliver it now so that every open window shows the
  // new language when this returns.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

}  // namespace

void SetCatalogueLocation(const QString& folder, const QString& programName) {
  St().haveLocation = true;
  St().folder = folder;
  St().program = programName;
}

void ApplyAutomaticLanguage(const QStringList& args) {
  St().haveStartArgs = true;
  St().startArgs = args;
  SetDefaultLang(QString());
}

void SetDefaultLang(const QString& code) {
  if (!QCoreApplication::instance()) return;
  if (code.isEmpty()) {
    // The automatic choice of program start; when it finds nothing, the source texts.
    const QStringList args = St().haveStartArgs ? St().startArgs : QCoreApplication::arguments();
    Install(Load(AutomaticLanguageId(args)).value_or(Choice{kSourceLanguage, nullptr}));
    return;
  }
  // A language without a usable catalogue leaves the texts as they are.
  if (const auto choice = Load(code)) Install(*choice);
}

QString GetDefaultLang() { return St().current; }

QString TranslatedInto(const QString& code, const char* context, const char* text) {
  const QString path = FindCatalogue(Folder(), Program(), code);
  PoTranslator catalogue;
  if (code == kSourceLanguage || path.isEmpty() || !catalogue.LoadCatalogue(path)) return QString::fromUtf8(text);
  const QString translated = catalogue.translate(context, text);
  return translated.isEmpty() ? QString::fromUtf8(text) : translated;
}
