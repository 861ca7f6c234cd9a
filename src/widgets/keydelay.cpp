#include "widgets/keydelay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>

namespace {
qint64 SteadyMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}
std::function<qint64()>& Clock() {
  static std::function<qint64()> clock;
  return clock;
}
qint64 NowMs() { return Clock() ? Clock()() : SteadyMs(); }
}  // namespace

void SetKeyDelayClockForTesting(std::function<qint64()> clock) { Clock() = std::move(clock); }
std::function<qint64()> KeyDelayClockForTesting() { return Clock(); }

KeyDelay::KeyDelay(QWidget* window_) : QObject(window_), window(window_), shownAt(NowMs()) {
  qApp->installEventFilter(this);
}

KeyDelay::~KeyDelay() {
  if (qApp) qApp->removeEventFilter(this);
}

bool KeyDelay::Inside(QObject* object) const {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget || !window) return false;
  return widget == window || window->isAncestorOf(widget);
}

bool KeyDelay::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      if (watched == window) shownAt = NowMs();
      break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (Inside(watched) && NowMs() - shownAt < UnaskedKeyDelayMs) {
        // An accepted override keeps the key from triggering a shortcut; then the key itself is
        // dropped.
        event->accept();
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
