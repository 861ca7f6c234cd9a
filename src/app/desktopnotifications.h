#pragma once
// Desktop notifications (org.freedesktop.Notifications on the session bus) for the end of a
// backup or a restore, so the player learns of it with the window in the notification area.
// Sent without waiting: a desktop without a notification server only misses the notice.
#include <QDBusConnection>
#include <QString>
#include <optional>

#include "engine/jobend.h"

QString rsNoticeBackupMade();      // summary
QString rsNoticeBackupMadeBody();  // "%1": the game, "%2": the archive's date-time
QString rsNoticeBackupUnchanged();      // summary: the folder held its last backup, none was made
QString rsNoticeBackupUnchangedBody();  // "%1": the game, "%2": that backup's date-time
QString rsNoticeBackupFailed();    // summary
QString rsNoticeRestoreMade();
QString rsNoticeRestoreMadeBody();  // "%1": the game, "%2": the archive's date-time
QString rsNoticeRestoreFailed();
QString rsNoticeFailedBody();  // "%1": the game, "%2": the error

// The bus notifications go to: the session bus, or the one a test set (nothing restores it).
QDBusConnection NotificationBus();
void SetNotificationBusForTesting(std::optional<QDBusConnection> bus);

class DesktopNotifications {
 public:
  explicit DesktopNotifications(QDBusConnection bus = NotificationBus());

  // Tells of a job's end: failures always, made jobs (and backups that found nothing changed) when
  // successes is set or the job carries a note. A failure is
  // sent as critical, so that the desktop keeps it until the player has seen it.
  void JobEnded(const RJobEnd& End, bool successes);

  // One notification; false when there is no bus to send it on.
  bool Notify(const QString& summary, const QString& body, bool critical);

 private:
  QDBusConnection bus;
};
