#pragma once
// The start-up window: a rounded square with drifting clouds and the program's picture. It stays
// behind the start-up's dialogs and fades out once the main window is ready, then deletes itself.
#include <QTimer>
#include <QWidget>
#include <memory>

namespace Ui {
class TFormSplash;
}

class TFormSplash : public QWidget {
  Q_OBJECT

 public:
  explicit TFormSplash(QWidget* parent = nullptr);
  ~TFormSplash() override;

  // Starts the fade-out; the window closes and deletes itself at its end.
  void FadeOut();

  // Gives control rounded corners of radius / 2 pixels through its window mask.
  static void RoundEdgesControl(QWidget* control, qint32 radius);

  // Opacity as 0 (clear) to 255 (opaque), the steps the fade works in.
  int AlphaBlendValue() const { return alphaBlendValue; }

  Ui::TFormSplash* form() const { return ui.get(); }
  QTimer Timer;       // the fade, 25 ms
  QTimer TimerRound;  // rounding on the first tick, then the drift of the clouds

 public slots:
  void TimerRoundTimer();
  void TimerTimer();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void SetAlphaBlendValue(int value);

  std::unique_ptr<Ui::TFormSplash> ui;
  int alphaBlendValue = 255;
};
