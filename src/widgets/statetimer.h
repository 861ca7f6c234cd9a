#pragma once
// A timer that tells when it starts and stops. QTimer has no such notifications, and the main
// window shows the engine status from exactly these two moments. started() comes only when a
// stopped timer is enabled, stopped() only when a running one is disabled; enabling a running
// timer or disabling a stopped one is silent. Destroying a running timer is silent too, so no
// notification reaches a window that is being torn down.
#include <QObject>
#include <QTimer>

class StateTimer : public QObject {
  Q_OBJECT

 public:
  explicit StateTimer(QObject* parent = nullptr);

  bool Enabled() const { return timer_.isActive(); }
  void SetEnabled(bool enabled);
  int Interval() const { return timer_.interval(); }
  // A running timer starts its new interval from now, without stop and start notifications.
  void SetInterval(int msec);

 signals:
  void timeout();
  void started();
  void stopped();

 private:
  QTimer timer_;
};
