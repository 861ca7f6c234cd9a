#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QThread>

#include "common/constants.h"
#include "platform/instancelock.h"
#include "widgets/shutdown.h"

const QString SingleInstance::ServiceName = QStringLiteral("org.tervalon.Sorvane");
const QString SingleInstance::ObjectPath = QStringLiteral("/org/tervalon/Sorvane");

QString rsAlreadyRunning() {
  return QCoreApplication::translate("singleinstance", "Sorvane ya se está ejecutando en esta sesión.");
}

SingleInstance::SingleInstance(QDBusConnection bus_, QObject* parent)
    : QObject(parent), Accepting([] { return !Shutdown::Pending(); }), bus(std::move(bus_)) {}

bool SingleInstance::TakeName() {
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
      ServiceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
  return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

SingleInstance::TClaim SingleInstance::Claim(const QStringList& Arguments) {
  if (!bus.isConnected()) {
    // No session bus: a lock keeps a second copy out, with no way to reach the first.
    return platform::LockInstance(ProgramName.toStdString()) == platform::InstanceLock::HeldElsewhere
               ? TClaim::Refused
               : TClaim::First;
  }
  QElapsedTimer waited;
  waited.start();
  while (true) {
    if (TakeName()) {
      bus.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots);
      return TClaim::First;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, ObjectPath, ServiceName, "Activate");
    call.setArguments({Arguments});
    const QDBusReply<bool> reply = bus.call(call, QDBus::Block, 5000);
    if (reply.isValid() && reply.value()) return TClaim::HandedOver;
    // The running copy is ending (or went away meanwhile): its name is free soon.
    if (waited.elapsed() >= WaitForEndMs) return TClaim::Refused;
    QThread::msleep(200);
  }
}

bool SingleInstance::Activate(const QStringList& Arguments) {
  if (Accepting && !Accepting()) return false;
  emit Activated(Arguments);
  return true;
}
