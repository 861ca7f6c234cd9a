#pragma once
// Windows laid out for the desktop they run on: every shown label's, button's, group box's and
// tab's text fits the room its control gets. Checked at the desktop's default font and scale and
// at a 12 pt font with a scale factor of 2, which Qt reads only at start, so in a process of its
// own. Shared by the tests of both programs' windows.
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// Texts of window that do not fit the room their control has, as "name: why".
QStringList Clipped(QWidget* window);

// Shows window, lets its layout settle, and checks that every text fits; where names the case.
void ExpectFits(QWidget* window, const QString& where);

// Runs the test that calls it once more in a child process at a scale factor of 2 on a headless
// screen of that many device pixels, and checks that it passed there. True in the test's own
// process, which has nothing more to do then; false in the child, which goes on with the test.
bool CheckedInChildAtScaleTwo(QSize screen = QSize(3840, 2160));

// The application's font at a point size while it lives, as a desktop with large text sets it.
class ScopedFontSize {
 public:
  explicit ScopedFontSize(int points);
  ~ScopedFontSize();
  ScopedFontSize(const ScopedFontSize&) = delete;
  ScopedFontSize& operator=(const ScopedFontSize&) = delete;

 private:
  QFont saved_;
};
