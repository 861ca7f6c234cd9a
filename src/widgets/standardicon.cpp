#include "widgets/standardicon.h"

#include <QAbstractButton>
#include <QIcon>

void SetStandardIcon(QAbstractButton* button, QStyle::StandardPixmap icon) {
  QStyle* style = button->style();
  const bool withIcons = style->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, button);
  button->setIcon(withIcons ? style->standardIcon(icon, nullptr, button) : QIcon());
}
