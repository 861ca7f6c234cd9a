#pragma once
// The tray icon's pictures: one per state of the engine, drawn from SVG at the sizes panels ask
// for (16, 22 and 24 px, and larger for scaled panels).
#include <QIcon>
#include <QStringView>

#include "engine/tstatus.h"

// What the icon shows. A question waiting for the user outranks the engine's own status, since
// nothing moves until it is answered.
enum class TTrayState { Stopped, Idle, BackingUp, Restoring, Question };

TTrayState TrayStateFor(TStatus status, bool questionWaiting);

// Desktops whose panels show flat monochrome icons (GNOME and its kin; XDG_CURRENT_DESKTOP is a
// colon-separated list such as "ubuntu:GNOME").
bool DesktopWantsSymbolicIcons(QStringView currentDesktop);

// The resource path of a state's SVG source.
QString TrayPictureFile(TTrayState state, bool symbolic);

// The icon of a state, rendered from its SVG at each size a panel uses.
QIcon TrayIconFor(TTrayState state, bool symbolic);
