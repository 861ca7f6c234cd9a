// The key store's text form on any bytes: what is parsed and formatted again parses to the
// same store, so that formatting it once more gives the same text.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux/keystoretext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::keystore;
  const Store store = Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string once = Format(store);
  const Store again = Parse(once);
  if (Format(again) != once || again.Keys().size() != store.Keys().size()) {
    std::fprintf(stderr, "keystore_fuzz: the formatted store reads back differently\n");
    std::abort();
  }
  for (const Key& k : store.Keys())
    for (const Value& v : k.Values())
      if (k.Find(v.name) != &v) {
        std::fprintf(stderr, "keystore_fuzz: a value is not found by its own name\n");
        std::abort();
      }
  return 0;
}
