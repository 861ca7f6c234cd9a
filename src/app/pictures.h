#pragma once
// Sorvane's own pictures, compiled into the program (resources/sorvane.qrc).
#include <QString>

inline const QString PictureClouds = QStringLiteral(":/pictures/clouds.png");    // 804 x 337
inline const QString PictureProgram = QStringLiteral(":/pictures/sorvane.png");  // 306 x 306
inline const QString PictureIcon = QStringLiteral(":/pictures/sorvane32.png");   // 32 x 32
inline const QString PictureIconLarge = QStringLiteral(":/pictures/sorvane128.png");
inline const QString PictureMakerLogo = QStringLiteral(":/pictures/tervalon.png");  // 87 x 72
// The engine status, 32 x 32 each.
inline const QString PictureStatusStopped = QStringLiteral(":/pictures/status-stopped.png");
inline const QString PictureStatusIdle = QStringLiteral(":/pictures/status-idle.png");
inline const QString PictureStatusChecking = QStringLiteral(":/pictures/status-checking.png");
inline const QString PictureStatusBackingUp = QStringLiteral(":/pictures/status-backingup.png");
inline const QString PictureStatusRestoring = QStringLiteral(":/pictures/status-restoring.png");

// The pictures live in a static library, whose resource registration the linker would drop
// unless something refers to it; every window that shows a picture calls this first.
void EnsurePictures();

// A picture that stays in memory only while a window shows it. QPixmap(fileName) keeps every
// picture it loads in Qt's pixmap cache for the whole run: a megabyte for the splash's alone.
class QPixmap;
QPixmap TransientPicture(const QString& fileName);
