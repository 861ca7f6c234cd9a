/*
 * Turns the end of a backup or restore into one desktop notice sent over D-Bus. JobEnded picks a
 * summary and a body from the job's outcome and hands them to Notify, which builds the message and
 * queues it on the bus the object was given when built. The texts are looked up at each call, so a
 * notice uses the translation installed at that moment. A test bus must be set before a
 * DesktopNotifications is built with the default argument, since the bus is chosen then and kept.
 */
#include "app/desktopnotifications.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QVariantMap>

#include "common/constants.h"
#include "common/datetimetext.h"

QString rsNoticeBackupMade() { return QCoreApplication::translate("notifications", "Partida guardada"); }
QString rsNoticeBackupMadeBody() {
  return QCoreApplication::translate("notifications", "%1: copia de seguridad del %2 en la carpeta de la nube.");
}
QString rsNoticeBackupUnchanged() {
  return QCoreApplication::translate("notifications", "Partida sin cambios");
}
QString rsNoticeBackupUnchangedBody() {
  return QCoreApplication::translate(
      "notifications", "%1: sin cambios desde la copia de seguridad del %2; no se ha hecho otra.");
}
QString rsNoticeBackupFailed() {
  return QCoreApplication::translate("notifications", "No se ha podido guardar la partida");
}
QString rsNoticeRestoreMade() { return QCoreApplication::translate("notifications", "Partida recuperada"); }
QString rsNoticeRestoreMadeBody() {
  return QCoreApplication::translate("notifications", "%1: recuperada la copia de seguridad del %2.");
}
QString rsNoticeRestoreFailed() {
  return QCoreApplication::translate("notifications", "No se ha podido recuperar la partida");
}
QString rsNoticeFailedBody() { return QCoreApplication::translate("notifications", "%1: %2"); }

namespace {
// Built on first use and shared by the getter and the setter below; while it is empty,
// NotificationBus answers with the session bus.
std::optional<QDBusConnection>& TestBus() {
  static std::optional<QDBusConnection> bus;
  return bus;
}
}  // namespace

QDBusConnection NotificationBus() { return TestBus() ? *TestBus() : QDBusConnection::sessionBus(); }
void SetNotificationBusForTesting(std::optional<QDBusConnection> bus) { TestBus() = std::move(bus); }

DesktopNotifications::DesktopNotifications(QDBusConnection bus_) : bus(std::move(bus_)) {}

void DesktopNotifications::JobEnded(const RJobEnd& End, bool successes) {
  const bool backup = End.Kind == sBackingUp;
  if (End.Failed) {
    // The two-argument arg fills both places in one pass: a game whose name contains "%2" keeps
    // it, where chained calls would put the error there.
    Notify(backup ? rsNoticeBackupFailed() : rsNoticeRestoreFailed(), rsNoticeFailedBody().arg(End.Game, End.Error),
           true);
  } else if (End.Unchanged) {
    if (!successes && End.Note.isEmpty()) return;
    QString body = rsNoticeBackupUnchangedBody().arg(End.Game, DateTimeText(End.Time));
    if (!End.Note.isEmpty()) body += u'\n' + End.Note;
    Notify(rsNoticeBackupUnchanged(), body, false);
  } else if (successes || !End.Note.isEmpty()) {
    QString body =
        (backup ? rsNoticeBackupMadeBody() : rsNoticeRestoreMadeBody()).arg(End.Game, DateTimeText(End.Time));
    if (!End.Note.isEmpty()) body += u'\n' + End.Note;
    Notify(backup ? rsNoticeBackupMade() : rsNoticeRestoreMade(), body, false);
  }
}

bool DesktopNotifications::Notify(const QString& summary, const QString& body, bool critical) {
  if (!bus.isConnected()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                     QStringLiteral("/org/freedesktop/Notifications"),
                                     QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  QVariantMap hints;
  // The notification specification wants the urgency as a byte, so the variant must hold a uchar;
  // a plain int would travel as another D-Bus type.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(critical ? 2 : 1)));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("sorvane"));
  // The body may be read as markup (the "body-markup" capability): game names and errors with "&"
  // or "<" would be taken for tags or entities and shown wrong, or not at all.
  QString escaped = body;
  // The ampersand goes first: "<" becomes "&lt;", and a later pass over "&" would spoil that into
  // "&amp;lt;".
  escaped.replace(u'&', QStringLiteral("&amp;"))
      .replace(u'<', QStringLiteral("&lt;"))
      .replace(u'>', QStringLiteral("&gt;"));
  // The id 0 replaces no earlier notice, the empty list offers no buttons, and -1 leaves the time
  // on screen to the server.
  call.setArguments(
      {ProgramName, uint(0), QStringLiteral("sorvane"), summary, escaped, QStringList(), hints, int(-1)});
  // No answer is awaited: the notice must never hold up the program.
  call.setAutoStartService(true);
  // True means that the message was queued on the connection, not that a server showed it.
  return bus.send(call);
}
