#pragma once
// One Sorvane per user session: two copies would show two icons and both poll and back up. The
// first copy owns a name on the session bus; a later start hands its command line to it (which
// shows its window) and ends. Without a session bus a lock file keeps a second copy out.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <functional>

QString rsAlreadyRunning();

class SingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.tervalon.Sorvane")

 public:
  static const QString ServiceName;  // "org.tervalon.Sorvane"
  static const QString ObjectPath;   // "/org/tervalon/Sorvane"

  enum class TClaim {
    First,       // this copy runs; later starts hand over to it
    HandedOver,  // another copy runs and has the command line: end now
    Refused,     // another copy runs and could not be reached: end now (rsAlreadyRunning)
  };

  explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  // Claims the session for this copy, or hands Arguments over. A copy that is ending refuses the
  // hand-over; then this one waits up to WaitForEndMs for the name and runs in its place.
  TClaim Claim(const QStringList& Arguments);
  int WaitForEndMs = 10000;

  // Whether the running copy accepts a hand-over (false while its end is pending). Tests replace it.
  std::function<bool()> Accepting;

 public slots:
  // Called over the bus by a later start. True when taken: Activated is emitted.
  Q_SCRIPTABLE bool Activate(const QStringList& Arguments);

 signals:
  void Activated(const QStringList& Arguments);

 private:
  bool TakeName();
  QDBusConnection bus;
};
