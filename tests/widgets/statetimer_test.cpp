/*
 * Checks a timer that announces its changes of state: started and stopped are sent only when it
 * really goes from one state to the other, not when a call repeats the present state, changes the
 * interval or destroys the timer. A recorder connected to both signals keeps them in order of
 * arrival for comparison. Ticks need a running event loop, so the test that counts them processes
 * events itself.
 */
#include "widgets/statetimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

namespace {

// Records the notifications in the order they came.
struct Recorder {
  QStringList events;
  // The lambdas hold this and are connected without a context object, so a Recorder must be alive
  // whenever its timer sends a notification.
  explicit Recorder(StateTimer& t) {
    QObject::connect(&t, &StateTimer::started, [this] { events << "started"; });
    QObject::connect(&t, &StateTimer::stopped, [this] { events << "stopped"; });
  }
};

TEST(StateTimer, NotifiesOnlyOnTransitions) {
  struct Step {
    bool enable;
    QStringList expected;  // all notifications so far
  };
  const Step steps[] = {
      {false, {}},                                // disabling a stopped timer is silent
      {true, {"started"}},                        // stopped -> running
      {true, {"started"}},                        // enabling a running timer is silent
      {false, {"started", "stopped"}},            // running -> stopped
      {false, {"started", "stopped"}},            // silent again
      {true, {"started", "stopped", "started"}},  // and it can start again
  };
  StateTimer timer;
  timer.SetInterval(60000);
  Recorder rec(timer);
  // The recorder is not cleared between steps, so each expected list is cumulative: the last step
  // adds one "started" to the two events before it.
  for (const Step& s : steps) {
    timer.SetEnabled(s.enable);
    EXPECT_EQ(timer.Enabled(), s.enable);
    EXPECT_EQ(rec.events, s.expected);
  }
}

TEST(StateTimer, ChangingTheIntervalOfARunningTimerNeitherStopsNorNotifies) {
  StateTimer timer;
  timer.SetInterval(60000);
  Recorder rec(timer);
  timer.SetEnabled(true);
  timer.SetInterval(30000);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 30000);
  EXPECT_EQ(rec.events, QStringList{"started"});
}

TEST(StateTimer, TicksWhileEnabled) {
  StateTimer timer;
  timer.SetInterval(5);
  int ticks = 0;
  QObject::connect(&timer, &StateTimer::timeout, [&] { ++ticks; });
  timer.SetEnabled(true);
  QElapsedTimer clock;
  clock.start();
  while (ticks < 2 && clock.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // Two ticks are asked for because one would not show that the timer repeats.
  EXPECT_GE(ticks, 2);
  timer.SetEnabled(false);
  // The count is taken after disabling and compared 50 ms later, room for about ten ticks at an
  // interval of 5 if the timer were still running.
  const int after = ticks;
  clock.restart();
  while (clock.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(ticks, after);
}

TEST(StateTimer, DestroyingARunningTimerIsSilent) {
  // Declared outside the block so that it is still there to be written to, and read, when the
  // timer is destroyed at the closing brace.
  bool stopped = false;
  {
    StateTimer timer;
    timer.SetInterval(60000);
    timer.SetEnabled(true);
    QObject::connect(&timer, &StateTimer::stopped, [&] { stopped = true; });
  }
  EXPECT_FALSE(stopped);
}

}  // namespace
