#pragma once
// One Sorvane per user: two copies would show two icons and both poll and back up. The first copy
// holds the user's lock file and owns a name on the session bus; a later start hands its command
// line to it over the bus (which shows its window) and ends. The lock counts whatever the bus: a
// copy started without the session's bus address may be on a bus of its own, where the name is
// free although a copy runs.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <functional>

#include "platform/instancelock.h"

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
  ~SingleInstance() override;  // the name and the lock go with it

  // Claims the user's lock and the bus name for this copy, or hands Arguments over. A copy that
  // is ending refuses the hand-over; then this one waits up to WaitForEndMs for it to go and runs
  // in its place. A copy that holds the lock but cannot be reached on this bus (it is on another,
  // or has not taken its name yet) is waited for up to WaitForNameMs.
  TClaim Claim(const QStringList& Arguments);
  int WaitForEndMs = 10000;
  int WaitForNameMs = 2000;

  // Whether the running copy accepts a hand-over (false while its end is pending). Tests replace it.
  std::function<bool()> Accepting;

 public slots:
  // Called over the bus by a later start. True when taken: Activated is emitted.
  Q_SCRIPTABLE bool Activate(const QStringList& Arguments);

 signals:
  void Activated(const QStringList& Arguments);

 private:
  enum class THandOver { Taken, Refused, NobodyThere };
  bool TakeName();
  THandOver HandOver(const QStringList& Arguments);
  QDBusConnection bus;
  platform::InstanceLockHolder lock;
  bool named = false;
};
