#pragma once
// The update descriptor: KEY=VALUE lines as the update server delivers them.
//
// The key is the text before the first "=", the value the text up to the second "=" (or the end
// of the line); neither is trimmed. Keys match exactly, letter case included; other lines are
// ignored, and when a key occurs twice the last line wins. A key alone on its line gives it the
// empty value.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "engine/rupdatedata.h"

inline const QString KeyChannel = QStringLiteral("UPDATE_CHANNEL");
inline const QString KeyServerVersion = QStringLiteral("SERVER_VERSION");
inline const QString KeyRequiredVersion = QStringLiteral("REQUIRED_VERSION");
inline const QString KeyParameters = QStringLiteral("PARAMETERS");
inline const QString KeyFileName = QStringLiteral("FILE_NAME");
inline const QString KeyDownloadURL = QStringLiteral("DOWNLOAD_URL");
inline const QString KeyAntiHammering = QStringLiteral("ANTI_HAMMERING");
// Our own addition: the signature of the installer file that DOWNLOAD_URL serves.
inline const QString KeySignature = QStringLiteral("SIGNATURE");

// The body of a response as text lines (UTF-8); a line ends at CR, LF or CRLF.
QStringList SplitLines(const QByteArray& Body);

// Empties every field (AntiHammering 0).
void ClearUpdateData(RUpdateData& Data);

// Clears Data, then fills it from Lines. Raises EConvertError when an ANTI_HAMMERING line that
// counts holds no decimal 32-bit integer (the empty value included).
void ParseUpdateData(const QStringList& Lines, RUpdateData& Data);
