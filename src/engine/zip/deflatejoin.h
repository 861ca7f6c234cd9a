#pragma once
// Joins separately compressed pieces of one file into a single deflate stream, so that a large
// file can be compressed on several threads at once and still be one ordinary ZIP entry.
#include <cstddef>

namespace deflatejoin {

// Room that EndForJoining needs after a piece's data.
constexpr std::size_t kJoinSlack = 6;

// data holds a complete raw deflate stream of size bytes (as libdeflate writes it). Clears the
// "last block" bit of its final block and appends an empty stored block, so that the stream ends
// on a byte boundary without ending and another piece can follow it directly (what zlib's
// Z_SYNC_FLUSH gives). capacity must be at least size + kJoinSlack. Returns the new size, or 0
// when data is not a well-formed deflate stream.
std::size_t EndForJoining(unsigned char* data, std::size_t size, std::size_t capacity);

}  // namespace deflatejoin
