#pragma once
// A window the user did not ask for (a question raised by a timer or by the start-up) ignores the
// keyboard for its first second on the screen, as browsers do with download prompts: keys typed
// for another window must not answer it. The mouse works at once.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

inline constexpr qint64 UnaskedKeyDelayMs = 1000;

// Milliseconds of a steady clock. Tests replace it; an empty function restores the real one.
void SetKeyDelayClockForTesting(std::function<qint64()> clock);
std::function<qint64()> KeyDelayClockForTesting();  // the one set, or an empty function

// Guards window for as long as it lives: key presses and the shortcuts they would trigger
// (Alt+letter, Enter, Escape) are dropped until UnaskedKeyDelayMs after it was last shown.
class KeyDelay : public QObject {
 public:
  explicit KeyDelay(QWidget* window);
  ~KeyDelay() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Inside(QObject* object) const;
  QPointer<QWidget> window;
  qint64 shownAt = 0;
};
