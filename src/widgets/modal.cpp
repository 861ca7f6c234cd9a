#include "widgets/modal.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QList>
#include <QPushButton>

#include "widgets/shutdown.h"

QString rsOK() { return QCoreApplication::translate("modal", "Aceptar"); }

int ExecModal(QDialog& dialog) {
  if (Shutdown::Pending()) return QDialog::Rejected;
  return dialog.exec();
}

int ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                   const QStringList& buttons, int escapeIndex, int defaultIndex) {
  if (Shutdown::Pending()) return -1;
  // Texts from the settings layer may still separate their lines with a carriage return alone.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));

  // Over a window that is not on the screen (the main window during start-up, or in the
  // notification area) the box would be placed by an invisible frame; centre it on the screen.
  QMessageBox box(icon, caption, shown, QMessageBox::NoButton,
                  parent && parent->isVisible() ? parent : nullptr);
  box.setTextFormat(Qt::PlainText);
  QList<QPushButton*> pushButtons;
  for (const QString& b : buttons) {
    QPushButton* button = box.addButton(b, QMessageBox::ActionRole);
    button->setAccessibleName(b);
    pushButtons.append(button);
  }
  if (escapeIndex >= 0 && escapeIndex < pushButtons.size()) box.setEscapeButton(pushButtons[escapeIndex]);
  if (defaultIndex >= 0 && defaultIndex < pushButtons.size()) box.setDefaultButton(pushButtons[defaultIndex]);
  box.setAccessibleName(caption);
  box.setAccessibleDescription(shown);
  box.exec();
  // A box closed by the shutdown filter has no clicked button.
  return pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
}
