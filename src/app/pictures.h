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

// The sync services' preset buttons, 32 x 32.
inline const QString PicturePresetDrive = QStringLiteral(":/pictures/preset-drive.png");
inline const QString PicturePresetBox = QStringLiteral(":/pictures/preset-box.png");
inline const QString PicturePresetLockedFolder = QStringLiteral(":/pictures/preset-lockedfolder.png");
// Every picture also comes as "name@2x.png", twice as large, for screens scaled by 2 or more.

class QIcon;
class QPixmap;
// The picture for a screen of that device pixel ratio: the @2x file above 1, marked as such so
// that it takes the same room. Loaded as a TransientPicture.
QPixmap Picture(const QString& path, qreal devicePixelRatio);
// The program's icon in every size it is drawn in, up to the largest picture.
QIcon ProgramIcon();
// A picture with both of its sizes, for buttons.
QIcon PictureIcon2x(const QString& path);

// The pictures live in a static library, whose resource registration the linker would drop
// unless something refers to it; every window that shows a picture calls this first.
void EnsurePictures();

// One of the PNG pictures above, in memory only while a window shows it. QPixmap(fileName) keeps every
// picture it loads in Qt's pixmap cache for the whole run: a megabyte for the splash's alone.
QPixmap TransientPicture(const QString& fileName);
class QImageReader;
// Sets a reader up for one of those pictures.
void PictureReader(QImageReader& reader, const QString& fileName);
