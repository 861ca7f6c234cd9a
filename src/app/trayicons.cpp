#include "app/trayicons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

static void registerTrayPictures() { Q_INIT_RESOURCE(tray); }

TTrayState TrayStateFor(TStatus status, bool questionWaiting) {
  if (questionWaiting) return TTrayState::Question;
  switch (status) {
    case sStopped:
      return TTrayState::Stopped;
    case sBackingUp:
      return TTrayState::BackingUp;
    case sRestoring:
      return TTrayState::Restoring;
    case sIdle:
    case sChecking:
      break;
  }
  return TTrayState::Idle;
}

bool DesktopWantsSymbolicIcons(QStringView currentDesktop) {
  for (QStringView desktop : currentDesktop.split(u':')) {
    if (desktop.compare(u"GNOME", Qt::CaseInsensitive) == 0 ||
        desktop.compare(u"Unity", Qt::CaseInsensitive) == 0 ||
        desktop.compare(u"Pantheon", Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

QString TrayPictureFile(TTrayState state, bool symbolic) {
  const char* name = "idle";
  switch (state) {
    case TTrayState::Stopped:
      name = "stopped";
      break;
    case TTrayState::Idle:
      name = "idle";
      break;
    case TTrayState::BackingUp:
      name = "backingup";
      break;
    case TTrayState::Restoring:
      name = "restoring";
      break;
    case TTrayState::Question:
      name = "question";
      break;
  }
  return QStringLiteral(":/tray/tray-%1%2.svg").arg(QLatin1String(name), symbolic ? "-symbolic" : "");
}

QIcon TrayIconFor(TTrayState state, bool symbolic) {
  // The resources live in a static library, whose registration the linker would otherwise drop.
  static const bool registered = (registerTrayPictures(), true);
  Q_UNUSED(registered);
  // Rendered here at exact sizes rather than left to an icon engine plug-in: the tray protocol
  // sends pixmaps of the sizes the icon lists, and a host picks the nearest one.
  QSvgRenderer renderer(TrayPictureFile(state, symbolic));
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
