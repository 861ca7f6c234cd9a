// The PO reader and the plural rule on any bytes: parse the catalogue, evaluate its rule (or the
// input itself as a rule) for some counts; a rule's index is always -1 or below its count.
#include <QByteArray>
#include <cstdio>
#include <cstdlib>

#include "common/pluralforms.h"
#include "common/poreader.h"
#include "common/potranslator.h"

namespace {
void CheckRule(const QString& text) {
  const auto rule = PluralForms::Parse(text);
  if (!rule) return;
  for (unsigned long long n : {0ULL, 1ULL, 2ULL, 5ULL, 11ULL, 22ULL, 101ULL, ~0ULL}) {
    const int index = rule->IndexFor(n);
    if (index < -1 || index >= rule->Count()) {
      std::fprintf(stderr, "po_fuzz: index %d of %d forms\n", index, rule->Count());
      std::abort();
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  CheckRule(QString::fromUtf8(input));
  const auto catalogue = ParsePo(input);
  if (!catalogue) return 0;
  CheckRule(catalogue->HeaderField(QStringLiteral("Plural-Forms")));
  PoTranslator translator;
  translator.SetCatalogue(*catalogue);
  for (const PoEntry& e : catalogue->entries.mid(0, 16)) {
    const QByteArray source = e.msgid.toUtf8();
    const QByteArray context = e.context.toUtf8();
    (void)translator.translate("Any", source.constData(), e.hasContext ? context.constData() : nullptr,
                               e.plural ? 3 : -1);
  }
  return 0;
}
