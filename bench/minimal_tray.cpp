// The smallest Qt 6 tray program: a main window, a tray icon and two timers. Its idle resident
// memory is the yardstick for Sorvane's (bench/idle_footprint.sh runs both side by side).
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QMainWindow window;
  window.setCentralWidget(new QLabel(QStringLiteral("idle"), &window));
  window.resize(481, 144);
  QPixmap icon(32, 32);
  icon.fill(Qt::darkCyan);
  QSystemTrayIcon tray(QIcon(icon), &window);
  tray.show();
  QTimer poll, sweep;
  QObject::connect(&poll, &QTimer::timeout, [] {});
  QObject::connect(&sweep, &QTimer::timeout, [] {});
  poll.start(5000);
  sweep.start(30000);
  window.show();
  return QApplication::exec();
}
