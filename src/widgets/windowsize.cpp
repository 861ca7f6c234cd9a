#include "widgets/windowsize.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>

void FixSizeAtLeast(QWidget* window, QSize designed) {
  // Hints worked out afresh: the layouts learn of texts changed just now only when the window next
  // lays itself out, after this.
  for (QWidget* w : window->findChildren<QWidget*>()) w->updateGeometry();
  QSize size = window->sizeHint().expandedTo(window->minimumSizeHint()).expandedTo(designed);
  // Wrapped texts need their height at the width the window really gets.
  if (QLayout* layout = window->layout(); layout && layout->hasHeightForWidth())
    size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
  window->setFixedSize(size);
}
