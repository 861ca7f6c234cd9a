/*
 * Both functions walk the bytes two paths have in common and decide at the first difference.
 */
#include "engine/zip/pathorder.h"

#include <algorithm>

bool PathLess(QByteArrayView a, QByteArrayView b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    if (a[i] == '/') return true;
    if (b[i] == '/') return false;
    return uchar(a[i]) < uchar(b[i]);
  }
  return a.size() < b.size();
}

qsizetype SharedNames(QByteArrayView a, QByteArrayView b) {
  const qsizetype n = std::min(a.size(), b.size());
  qsizetype i = 0, names = 0;
  for (; i < n && a[i] == b[i]; ++i)
    if (a[i] == '/') names = i;
  // Without the boundary tests "ab" and "abc" would share "ab"; they have no whole name in common,
  // so 0 is returned.
  if (i == n && (a.size() == n || a[n] == '/') && (b.size() == n || b[n] == '/')) return n;
  return names;
}
