#pragma once
// A small integer carried by any widget, read and written by the code that owns the protocol
// (the language list keeps the clicked language's index on its scroll box). Kept as a dynamic
// property so that widgets made by uic need no subclass.
#include <QObject>
#include <QVariant>

inline constexpr char kTagProperty[] = "Tag";

inline int GetTag(const QObject* o) { return o ? o->property(kTagProperty).toInt() : 0; }
inline void SetTag(QObject* o, int tag) {
  if (o) o->setProperty(kTagProperty, tag);
}
