#pragma once
// Answers the next modal window from inside its own event loop: polls for
// QApplication::activeModalWidget() and hands it to the answer. Header only, so that the test
// support library stays free of Qt Widgets.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>

// Polls until a modal window other than `except` is active, then calls answer(window) once.
// The returned timer stops itself after answering; destroy it to give up.
inline QTimer* AnswerNextModal(std::function<void(QWidget*)> answer, QWidget* except = nullptr) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer), except] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == except) return;
    poll->stop();
    poll->deleteLater();
    answer(w);
  });
  poll->start(10);
  return poll;
}

// Clicks the button whose text is `text` (its mnemonic marker left out) in a message box.
inline bool ClickButton(QWidget* window, const QString& text) {
  auto* box = qobject_cast<QMessageBox*>(window);
  if (!box) return false;
  for (QAbstractButton* b : box->buttons()) {
    if (QString(b->text()).remove(QLatin1Char('&')) == text) {
      b->click();
      return true;
    }
  }
  return false;
}
