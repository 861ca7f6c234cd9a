/*
 * A thread-local pointer owns the decompressor and frees it when its thread ends, so callers must
 * neither free it nor pass it to other threads.
 */
#include "engine/zip/threaddecompressor.h"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace {
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
}  // namespace

libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
  if (!d) throw std::bad_alloc();
  return d.get();
}
