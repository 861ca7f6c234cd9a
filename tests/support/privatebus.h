#pragma once
// A session bus of the test's own: a dbus-daemon started for the fixture and ended with it.
// Connections are made to it by name, so that one process can play several programs on it.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

class PrivateBus {
 public:
  PrivateBus() {
    daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (daemon.waitForStarted(10000) && daemon.waitForReadyRead(10000))
      address = QString::fromUtf8(daemon.readLine()).trimmed();
  }
  ~PrivateBus() {
    for (const QString& name : names) QDBusConnection::disconnectFromBus(name);
    daemon.terminate();
    if (!daemon.waitForFinished(5000)) daemon.kill();
  }
  bool Running() const { return !address.isEmpty(); }
  // A connection of its own to the bus, as another program would have.
  QDBusConnection Connect(const QString& name) {
    names << name;
    return QDBusConnection::connectToBus(address, name);
  }
  QString address;

 private:
  QProcess daemon;
  QStringList names;
};
