// A StatusNotifierItem watcher and host, as a desktop's panel runs one, for the tray tests: it
// owns org.kde.StatusNotifierWatcher on the session bus, keeps the items that register and drops
// those whose owner leaves. QtDBus introspects the properties too, which Qt's tray needs to see
// (IsStatusNotifierHostRegistered) before it uses the protocol. Prints "ready" once it owns the
// name; ends when its standard input closes, so it never outlives the test that started it.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>

class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  explicit Watcher(QDBusConnection bus) : bus(bus), owners(this) {
    owners.setConnection(bus);
    owners.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&owners, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& service) {
      for (const QString& item : QStringList(registered)) {
        if (item.section(u'/', 0, 0) != service) continue;
        registered.removeAll(item);
        emit StatusNotifierItemUnregistered(item);
      }
      owners.removeWatchedService(service);
    });
  }
  QStringList items() const { return registered; }
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }

 public slots:
  void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message) {
    // An item may give its bus name, or only its object path (then the caller's name counts).
    const QString item = serviceOrPath.startsWith(u'/') ? message.service() + serviceOrPath : serviceOrPath;
    if (registered.contains(item)) return;
    registered << item;
    owners.addWatchedService(item.section(u'/', 0, 0));
    emit StatusNotifierItemRegistered(item);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& item);
  void StatusNotifierItemUnregistered(const QString& item);
  void StatusNotifierHostRegistered();

 private:
  QDBusConnection bus;
  QDBusServiceWatcher owners;
  QStringList registered;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Watcher watcher(bus);
  if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAllProperties) ||
      !bus.registerService("org.kde.StatusNotifierWatcher")) {
    std::fprintf(stderr, "sni_watcher: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[256];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
  });
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "sniwatcher.moc"
