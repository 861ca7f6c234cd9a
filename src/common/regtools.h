#pragma once
// Reading key store values with a default. The key store is the registry of the platform layer;
// its errors reach callers of these helpers as ERegistryException.
#include <QString>

#include "platform/registry.h"

// Default when the open key has no value of that name. A value of another type (an integer
// where a text is read, ...) raises ERegistryException; the default is not used then.
QString RegReadStringDef(platform::Registry& Registry, const QString& Name, const QString& Default);
qint32 RegReadIntegerDef(platform::Registry& Registry, const QString& Name, qint32 Default);
bool RegReadBoolDef(platform::Registry& Registry, const QString& Name, bool Default);
