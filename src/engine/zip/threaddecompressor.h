#pragma once
// One libdeflate decompressor per thread, made on first use and kept for the thread's life: every
// inflate of a restore (whole entries, streamed ones and pieces) shares it.
struct libdeflate_decompressor;

// Throws std::bad_alloc when none can be made.
libdeflate_decompressor* ThreadDecompressor();
