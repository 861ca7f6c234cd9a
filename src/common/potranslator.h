#pragma once
// A Qt translator that answers from a PO catalogue whose msgid is the Spanish source text.
//
// The key is (msgctxt, msgid), where msgctxt stands for tr()'s disambiguation: Qt's context (the
// class name, or "unitmain" in QCoreApplication::translate) is left out, so one Spanish text has
// one translation across the program unless a disambiguation separates its uses. Fuzzy entries
// and empty msgstr count as untranslated, so Qt falls back to the source text.
#include <QHash>
#include <QStringList>
#include <QTranslator>

#include "common/pluralforms.h"
#include "common/poreader.h"

class PoTranslator : public QTranslator {
 public:
  explicit PoTranslator(QObject* parent = nullptr);

  // False, with the translator left empty, when the file is missing or damaged.
  bool LoadCatalogue(const QString& path, QString* error = nullptr);
  void SetCatalogue(const PoCatalogue& catalogue);

  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return texts_.isEmpty(); }
  QString CatalogueLanguage() const { return language_; }  // the header's "Language"
  QString CataloguePath() const { return path_; }

 private:
  struct Texts {
    bool plural = false;
    QStringList forms;
  };
  static QString Key(const QString& context, const QString& msgid);

  QHash<QString, Texts> texts_;
  PluralForms rule_ = PluralForms::DefaultRule();
  QString language_;
  QString path_;
};
