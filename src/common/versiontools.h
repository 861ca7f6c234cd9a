#pragma once
#include <QString>

#include "platform/fileversion.h"

// The version the running program carries ("0.11.3.0" in Sorvane, "0.80.4.0" in SorvaneSetup).
QString GetVersion();

// 1 when A is newer than B, -1 when older, 0 when equal; the first four "."-fields compare as
// 32-bit numbers. Raises EConvertError when either has a missing or non-numeric field among the
// first four, even when an earlier field would already decide.
qint32 CompareVer(const QString& A, const QString& B);

// The version stamped into another executable; "0.0.0.0" when it has none.
platform::TFileVersionInfo GetFileVersion(const QString& AFileName);
QString GetFileVersionString(const QString& FileName);
