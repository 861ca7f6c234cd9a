// The status display and the window's trips to and from the notification area.
#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/unitmain.h"
#include "ui_unitmain.h"

QString rsStatusStopped() { return QCoreApplication::translate("unitmain", "Detenido"); }
QString rsStatusIdle() { return QCoreApplication::translate("unitmain", "A la espera"); }
QString rsStatusChecking() { return QCoreApplication::translate("unitmain", "Comprobando"); }
QString rsStatusBackingUp() {
  return QCoreApplication::translate("unitmain", "Guardando en la carpeta de la nube");
}
QString rsStatusRestoring() {
  return QCoreApplication::translate("unitmain", "Recuperando de la carpeta de la nube");
}

std::function<bool()> TFormMain::TrayHostAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

void TFormMain::ChangeStatus(TStatus Status) {
  // While the window is being torn down the timers' stop notifications must touch no control.
  if (State.Closing) return;
  ui->ImageStatus->setPixmap(ImageList.value(Status));
  QString text;
  switch (Status) {
    case sStopped:
      text = rsStatusStopped();
      ui->MenuItemStop->setEnabled(false);
      ui->MenuItemStart->setEnabled(true);
      break;
    case sIdle:
      text = rsStatusIdle();
      ui->MenuItemStop->setEnabled(true);
      ui->MenuItemStart->setEnabled(false);
      break;
    case sChecking:
      text = rsStatusChecking();
      break;
    case sBackingUp:
      text = rsStatusBackingUp();
      break;
    case sRestoring:
      text = rsStatusRestoring();
      break;
  }
  ui->LabeledEditStatus->setText(text);
  ui->ImageStatus->setAccessibleName(text);
  shownStatus = Status;
}

void TFormMain::FormWindowStateChange() {
  if (!(windowState() & Qt::WindowMinimized)) return;
  // Hidden from the next turn of the loop: hiding inside the state change itself confuses some
  // window managers. Only the tray icon remains. Without a notification area (a desktop without
  // one, or one whose panel has not started yet) a hidden window could never be brought back.
  QTimer::singleShot(0, this, [this] {
    if ((windowState() & Qt::WindowMinimized) && TrayHostAvailable && TrayHostAvailable()) hide();
  });
}

void TFormMain::TrayIconDblClick() {
  showNormal();
  raise();
  activateWindow();
}
