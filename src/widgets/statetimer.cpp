#include "widgets/statetimer.h"

StateTimer::StateTimer(QObject* parent) : QObject(parent) {
  connect(&timer_, &QTimer::timeout, this, &StateTimer::timeout);
}

void StateTimer::SetEnabled(bool enabled) {
  if (enabled == timer_.isActive()) return;
  if (enabled) {
    timer_.start();
    emit started();
  } else {
    timer_.stop();
    emit stopped();
  }
}

void StateTimer::SetInterval(int msec) { timer_.setInterval(msec); }
