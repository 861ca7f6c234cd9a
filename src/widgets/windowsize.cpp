#include "widgets/windowsize.h"

#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

QSize ScreenRoomFor(const QWidget* window) {
  const QScreen* screen = window->screen();
  if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  QSize room = screen->availableGeometry().size();
  // The window manager's frame, once it is known; before the first show a title bar's worth.
  QSize frame = window->frameGeometry().size() - window->geometry().size();
  if (frame.isEmpty() || !window->isVisible()) {
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    frame = frame.expandedTo(QSize(
        2 * border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + 2 * border));
  }
  return (room - frame).expandedTo(QSize(1, 1));
}

void FixSizeAtLeast(QWidget* window, QSize designed) {
  // Hints worked out afresh: the layouts learn of texts changed just now only when the window next
  // lays itself out, after this.
  for (QWidget* w : window->findChildren<QWidget*>()) w->updateGeometry();
  QSize size = window->sizeHint().expandedTo(window->minimumSizeHint()).expandedTo(designed);
  // Wrapped texts need their height at the width the window really gets.
  if (QLayout* layout = window->layout(); layout && layout->hasHeightForWidth())
    size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
  // Never larger than the screen (a large font and scale on a small one): the pages scroll then,
  // and the window's own buttons stay where they can be pressed.
  size = size.boundedTo(ScreenRoomFor(window).expandedTo(window->minimumSizeHint()));
  window->setFixedSize(size);
}
