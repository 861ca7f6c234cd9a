#pragma once
// A page of a dialog that scrolls when the screen is too small for it. It asks for the whole
// size of its page, so that on a screen with room the dialog shows everything as before, but it
// can be given less: a dialog capped at the screen's size (FixSizeAtLeast) then scrolls inside
// the page, and its own buttons stay on the screen. It is no Tab stop; Tab scrolls to the control
// it reaches.
#include <QScrollArea>

class PageScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit PageScrollArea(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};
