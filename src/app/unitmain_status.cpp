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

QString rsStatusProgress() { return QCoreApplication::translate("unitmain", "%1 (%2 %)"); }
QString rsClosingAfterJob() {
  return QCoreApplication::translate("unitmain", "%1. Sorvane se cerrará cuando termine.");
}

namespace {
QString StatusText(TStatus Status) {
  switch (Status) {
    case sStopped:
      return rsStatusStopped();
    case sIdle:
      return rsStatusIdle();
    case sChecking:
      return rsStatusChecking();
    case sBackingUp:
      return rsStatusBackingUp();
    case sRestoring:
      return rsStatusRestoring();
  }
  return QString();
}
}  // namespace

std::function<bool()> TFormMain::TrayHostAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

void TFormMain::ChangeStatus(TStatus Status) {
  // While the window is being torn down the timers' stop notifications must touch no control.
  if (State.Closing) return;
  ui->ImageStatus->setPixmap(ImageList.value(Status));
  if (Status == sStopped || Status == sIdle) {
    ui->MenuItemStop->setEnabled(Status == sIdle);
    ui->MenuItemStart->setEnabled(Status == sStopped);
  }
  const QString text = StatusText(Status);
  ui->LabeledEditStatus->setText(text);
  ui->ImageStatus->setAccessibleName(text);
  shownStatus = Status;
  // A job still running stays in view; the status shows again once it has ended.
  if (shownJob) ShowJob(shownJob->first, shownJob->second);
}

void TFormMain::ShowJob(TStatus Kind, int Percent) {
  if (Percent < 0) {
    shownJob.reset();
    if (shownStatus) {
      ChangeStatus(*shownStatus);
    } else if (!State.Closing) {
      ui->ImageStatus->clear();
      ui->LabeledEditStatus->clear();
      ui->ImageStatus->setAccessibleName(QString());
    }
    return;
  }
  shownJob = {Kind, Percent};
  // Shown also once the program's end is pending: the end waits for the job, and says so.
  QString text = rsStatusProgress().arg(StatusText(Kind)).arg(Percent);
  if (State.Closing) text = rsClosingAfterJob().arg(text);
  ui->ImageStatus->setPixmap(ImageList.value(Kind));
  ui->LabeledEditStatus->setText(text);
  ui->ImageStatus->setAccessibleName(text);  // the tray's tooltip follows the status field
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
