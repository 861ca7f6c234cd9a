#include "app/unitsplash.h"

#include <QEvent>
#include <QPolygon>
#include <QRegion>
#include <QPixmap>
#include <QScreen>

#include "app/pictures.h"
#include "ui_unitsplash.h"

TFormSplash::TFormSplash(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TFormSplash>()) {
  EnsurePictures();
  ui->setupUi(this);
  setFixedSize(337, 337);
  ui->ImageClouds->setPixmap(Picture(PictureClouds, devicePixelRatioF()));
  ui->ImageClouds->resize(ui->ImageClouds->pixmap().deviceIndependentSize().toSize());
  ui->Image1->setPixmap(Picture(PictureProgram, devicePixelRatioF()));
  QFont font = ui->LabelStarting->font();
  font.setPixelSize(27);
  ui->LabelStarting->setFont(font);
  QPalette text = ui->LabelStarting->palette();
  text.setColor(QPalette::WindowText, QColor(16, 52, 104));
  ui->LabelStarting->setPalette(text);
  ui->LabelStarting->setAccessibleName(ui->LabelStarting->text());
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  SetAlphaBlendValue(255);

  Timer.setInterval(25);
  connect(&Timer, &QTimer::timeout, this, &TFormSplash::TimerTimer);
  TimerRound.setInterval(1);
  connect(&TimerRound, &QTimer::timeout, this, &TFormSplash::TimerRoundTimer);
  TimerRound.start();
}

TFormSplash::~TFormSplash() = default;

void TFormSplash::SetAlphaBlendValue(int value) {
  alphaBlendValue = value;
  setWindowOpacity(value / 255.0);
}

void TFormSplash::RoundEdgesControl(QWidget* control, qint32 radius) {
  const int mid = radius / 2;
  const int w = control->width(), h = control->height();
  // The corners are cut off by an octagon and filled back with a circle each. Built as a region
  // rather than painted: painting a mask starts Qt's drawing threads, which linger after the splash.
  QRegion shape(QPolygon({QPoint(0, mid), QPoint(mid, 0), QPoint(w - mid, 0), QPoint(w, mid), QPoint(w, h - mid),
                          QPoint(w - mid, h), QPoint(mid, h), QPoint(0, h - mid)}));
  for (const QPoint& corner : {QPoint(0, 0), QPoint(w - radius, 0), QPoint(w - radius, h - radius), QPoint(0, h - radius)})
    shape += QRegion(QRect(corner, QSize(radius, radius)), QRegion::Ellipse);
  control->setMask(shape);
}

void TFormSplash::TimerRoundTimer() {
  if (TimerRound.interval() == 1) {
    RoundEdgesControl(this, 100);
    TimerRound.setInterval(100);
  } else if (width() - ui->ImageClouds->width() < ui->ImageClouds->x()) {
    ui->ImageClouds->move(ui->ImageClouds->x() - 1, ui->ImageClouds->y());
  } else {
    TimerRound.stop();  // the right edges meet
  }
}

void TFormSplash::FadeOut() {
  ui->LabelStarting->hide();
  Timer.start();
}

void TFormSplash::TimerTimer() {
  if (alphaBlendValue > 4) {
    SetAlphaBlendValue(alphaBlendValue - 4);
  } else {
    Timer.stop();
    TimerRound.stop();
    close();
    deleteLater();
  }
}

void TFormSplash::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    ui->LabelStarting->setAccessibleName(ui->LabelStarting->text());
  }
  QWidget::changeEvent(event);
}
