#include "widgets/pagescrollarea.h"

#include <QLayout>
#include <QScrollBar>
#include <algorithm>

PageScrollArea::PageScrollArea(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QSize PageScrollArea::sizeHint() const {
  const QWidget* page = widget();
  if (!page) return QScrollArea::sizeHint();
  // The whole page, with the height its wrapped texts need at that width (QScrollArea's own hint
  // stops at a few dozen lines).
  QSize size = page->sizeHint().expandedTo(page->minimumSizeHint());
  if (const QLayout* layout = page->layout(); layout && layout->hasHeightForWidth())
    size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
  const int frame = 2 * frameWidth();
  return size + QSize(frame, frame);
}

QSize PageScrollArea::minimumSizeHint() const {
  // As narrow as the page allows with a vertical scroll bar beside it; as low as a few lines.
  const QWidget* page = widget();
  const int width = (page ? page->minimumSizeHint().width() : 0) + verticalScrollBar()->sizeHint().width();
  return {width + 2 * frameWidth(), 4 * fontMetrics().height()};
}
