#include "common/potranslator.h"

PoTranslator::PoTranslator(QObject* parent) : QTranslator(parent) {}

QString PoTranslator::Key(const QString& context, const QString& msgid) {
  // gettext joins context and msgid with EOT in its compiled files; no msgid holds that byte.
  return context.isEmpty() ? msgid : context + QChar(0x04) + msgid;
}

bool PoTranslator::LoadCatalogue(const QString& path, QString* error) {
  texts_.clear();
  path_.clear();
  const auto catalogue = ReadPoFile(path, error);
  if (!catalogue) return false;
  SetCatalogue(*catalogue);
  path_ = path;
  return true;
}

void PoTranslator::SetCatalogue(const PoCatalogue& catalogue) {
  texts_.clear();
  // Without a usable Plural-Forms line, one form for 1 and one for the rest: right for Spanish,
  // English and Catalan, the languages we ship.
  rule_ = PluralForms::Parse(catalogue.HeaderField(QStringLiteral("Plural-Forms")))
              .value_or(PluralForms::DefaultRule());
  language_ = catalogue.HeaderField(QStringLiteral("Language"));
  for (const PoEntry& e : catalogue.entries) {
    if (e.fuzzy || e.msgid.isEmpty()) continue;
    bool any = false;
    for (const QString& s : e.msgstr) any = any || !s.isEmpty();
    if (!any) continue;
    const QString key = Key(e.context, e.msgid);
    if (texts_.contains(key)) continue;  // the first of two duplicates wins, as in msgfmt's output
    texts_.insert(key, Texts{e.plural, e.msgstr});
  }
}

QString PoTranslator::translate(const char*, const char* sourceText, const char* disambiguation,
                                int n) const {
  if (!sourceText) return {};
  const auto it = texts_.constFind(Key(QString::fromUtf8(disambiguation), QString::fromUtf8(sourceText)));
  if (it == texts_.constEnd()) return {};
  int index = 0;
  if (it->plural && n >= 0) index = rule_.IndexFor(static_cast<unsigned long long>(n));
  if (index < 0 || index >= it->forms.size()) return {};
  // Qt takes any non-null answer, so an untranslated form must be null for the source text to show.
  const QString& text = it->forms.at(index);
  return text.isEmpty() ? QString() : text;
}
