/*
 * Decides whether this process is the first copy, by a lock and a bus name, and passes a later
 * start's arguments to the copy that runs. Claim tries for the lock and then the name; the winner
 * exports Activate, which HandOver calls from the other process. A refusal or a lost race is tried
 * again until a time limit.
 */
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
    : QObject(parent),
      Accepting([] { return !Shutdown::Pending(); }),
      bus(std::move(bus_)),
      lock(ProgramName.toStdString()) {}

SingleInstance::~SingleInstance() {
  // Only the copy that got the name gives it up; one that handed over has nothing registered.
  if (!named) return;
  bus.unregisterObject(ObjectPath);
  bus.interface()->unregisterService(ServiceName);
}

bool SingleInstance::TakeName() {
  // Without queueing, a name already taken is answered at once, and ServiceRegistered alone counts
  // as owning it.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
      ServiceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
  named = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
  return named;
}

SingleInstance::THandOver SingleInstance::HandOver(const QStringList& Arguments) {
  if (!bus.isConnected()) return THandOver::NobodyThere;
  const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(ServiceName);
  if (!owned.isValid() || !owned.value()) return THandOver::NobodyThere;
  QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, ObjectPath, ServiceName, "Activate");
  call.setArguments({Arguments});
  // Blocks for up to 5 seconds, which count towards the limit in Claim.
  const QDBusReply<bool> reply = bus.call(call, QDBus::Block, 5000);
  // No answer: the owner is ending (or went away meanwhile) and its name is free soon.
  return reply.isValid() && reply.value() ? THandOver::Taken : THandOver::Refused;
}

SingleInstance::TClaim SingleInstance::Claim(const QStringList& Arguments) {
  QElapsedTimer waited;
  waited.start();
  bool ending = false;
  while (true) {
    // Unavailable (no folder for the lock, a file of someone else's) leaves the bus to decide.
    if (lock.Take() != platform::InstanceLock::HeldElsewhere) {
      if (!bus.isConnected()) return TClaim::First;
      if (TakeName()) {
        // Exported only once the name is held. A call that arrives in between fails, counts as
        // Refused and is repeated by the other copy's loop.
        bus.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots);
        return TClaim::First;
      }
    } else if (!bus.isConnected()) {
      // Nobody to hand the command line to, and no way to tell a copy that runs from one that ends.
      return TClaim::Refused;
    }
    switch (HandOver(Arguments)) {
      case THandOver::Taken:
        return TClaim::HandedOver;
      case THandOver::Refused:
        // Stays set in later rounds, so the wait is still measured against WaitForEndMs after the
        // ending copy has left the bus.
        ending = true;
        break;
      case THandOver::NobodyThere:
        break;
    }
    // Checked after an attempt, so at least one is made whatever the limit.
    if (waited.elapsed() >= (ending ? WaitForEndMs : WaitForNameMs)) return TClaim::Refused;
    QThread::msleep(200);
  }
}

bool SingleInstance::Activate(const QStringList& Arguments) {
  // False reaches the other process as Refused, and its Claim keeps trying until this copy has
  // gone or its wait runs out.
  if (Accepting && !Accepting()) return false;
  emit Activated(Arguments);
  return true;
}
