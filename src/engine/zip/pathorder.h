#pragma once
// An order of relative paths ("/" between names) in which a folder's whole subtree comes right
// after it, so that one pass over sorted paths sees every folder next to what lies in it.
#include <QByteArrayView>

// "/" below every other byte: "a", "a/b", "a/b/c", "a!".
bool PathLess(QByteArrayView a, QByteArrayView b);

// Where the whole names a and b share end: the length of their common folder, or of both when one
// is the other or a folder on its way.
qsizetype SharedNames(QByteArrayView a, QByteArrayView b);
