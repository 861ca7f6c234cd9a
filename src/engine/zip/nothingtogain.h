#pragma once
// A quick look at a small file before deflating it: random or already packed data (half the
// files of many save folders) never shrinks, and a deflate pass that finds that out costs as much
// as compressing text.
#include <QtGlobal>

// Whether deflate would gain next to nothing on data: the spread of its byte values leaves
// Huffman codes no room, and it holds too few repeats for matches to pay. Errs towards false
// (deflate then decides as usual): a file it wrongly calls incompressible only costs a few bytes
// of archive size.
bool NothingToGain(const char* data, qint64 size);
