#pragma once
// The interface languages and the translator in effect. Every user-visible text goes through
// QCoreApplication::translate()/tr() with the Spanish text as the source; the catalogues are the
// PO files in "languages" beside the program.
#include <QList>
#include <QString>
#include <QStringList>

struct TLanguages {
  QString Code;        // "" = no fixed language (automatic choice)
  QString Language;    // the name in the language itself
  QString Translated;  // the name in the language in effect when the table was built
  QString Translator;  // shown as a hint; empty = none
};

// The offered languages, built once per run by InitializeI18N(): the names in parentheses of the
// language list stay in the language in effect at that moment.
extern QList<TLanguages> Languages;
void InitializeI18N();

// The resource strings of the language table, translated at call time.
QString rsLES();
QString rsLEN();
QString rsLCA();
QString rsLNone();
QString rsTranslatedBy();

// At program start, before any window: the word after "--lang", "-l" or "--LANG" in args, else
// LANG, else the system language; no catalogue found leaves Spanish.
void ApplyAutomaticLanguage(const QStringList& args);

// Loads the catalogue of code (empty: the automatic choice of program start) and re-translates
// every open window at once (Qt sends LanguageChange to every widget).
void SetDefaultLang(const QString& code);
QString GetDefaultLang();  // the code in effect ("es" when no catalogue is loaded)

// Where the catalogues are looked for: by default the folder "languages" beside the program and
// the program file's name (Sorvane.en.po, languages/en/Sorvane.po). Tests point it elsewhere; an
// empty folder means no catalogues at all (the source language and Qt's system catalogues).
void SetCatalogueLocation(const QString& folder, const QString& programName);

// text (a source text of context) in the language code, from that language's catalogue, whatever
// the language in effect; the source text itself when there is no such translation.
QString TranslatedInto(const QString& code, const char* context, const char* text);
