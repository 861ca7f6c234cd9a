#include "widgets/modal.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPushButton>

#include "widgets/keydelay.h"
#include "widgets/mnemonic.h"
#include "widgets/shutdown.h"

QString rsOK() { return QCoreApplication::translate("modal", "Aceptar"); }

int ExecModal(QDialog& dialog) {
  if (Shutdown::Pending()) return QDialog::Rejected;
  return dialog.exec();
}

namespace {

// Texts from the settings layer may still separate their lines with a carriage return alone.
QString PlainLines(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
}

// A message box that reads its caption, text and button words again on a language switch.
class LiveMessageBox : public QMessageBox {
 public:
  LiveMessageBox(QMessageBox::Icon icon, LiveText caption, LiveText text, QWidget* parent)
      : QMessageBox(icon, QString(), QString(), QMessageBox::NoButton, parent),
        caption_(std::move(caption)),
        text_(std::move(text)) {
    setTextFormat(Qt::PlainText);
  }
  QPushButton* AddButton(LiveText word) {
    QPushButton* b = addButton(QString(), QMessageBox::ActionRole);
    buttons_.append({b, std::move(word)});
    return b;
  }
  void Retranslate() {
    const QString caption = caption_();
    const QString text = PlainLines(text_());
    setWindowTitle(caption);
    setText(text);
    setAccessibleName(caption);
    setAccessibleDescription(text);
    // The words are shared with places that are no buttons ("Sí" in a list), so their Alt keys
    // are chosen here, distinct within the box in every language.
    QStringList words;
    for (const auto& entry : buttons_) words << entry.second();
    words = WithMnemonics(words);
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
      buttons_[i].first->setText(words[i]);
      buttons_[i].first->setAccessibleName(WithoutMnemonic(words[i]));
    }
  }

 protected:
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::LanguageChange) Retranslate();
    QMessageBox::changeEvent(e);
  }

 private:
  LiveText caption_;
  LiveText text_;
  QList<QPair<QPushButton*, LiveText>> buttons_;
};

int ShowBox(QWidget* parent, QMessageBox::Icon icon, const LiveText& caption, const LiveText& text,
            const QList<LiveText>& buttons, int escapeIndex, int defaultIndex, bool unasked);

}  // namespace

int ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                   const QStringList& buttons, int escapeIndex, int defaultIndex) {
  QList<LiveText> words;
  for (const QString& b : buttons) words.append(LiveText(b));
  return ShowLiveMessageBox(parent, icon, caption, text, words, escapeIndex, defaultIndex);
}

int ShowLiveMessageBox(QWidget* parent, QMessageBox::Icon icon, const LiveText& caption, const LiveText& text,
                       const QList<LiveText>& buttons, int escapeIndex, int defaultIndex) {
  return ShowBox(parent, icon, caption, text, buttons, escapeIndex, defaultIndex, false);
}

int ShowUnaskedMessageBox(QWidget* parent, QMessageBox::Icon icon, const LiveText& caption, const LiveText& text,
                          const QList<LiveText>& buttons, int escapeIndex, int defaultIndex) {
  return ShowBox(parent, icon, caption, text, buttons, escapeIndex, defaultIndex, true);
}

namespace {
int ShowBox(QWidget* parent, QMessageBox::Icon icon, const LiveText& caption, const LiveText& text,
            const QList<LiveText>& buttons, int escapeIndex, int defaultIndex, bool unasked) {
  if (Shutdown::Pending()) return -1;
  // Over a window that is not on the screen (the main window during start-up, or in the
  // notification area) the box would be placed by an invisible frame; centre it on the screen.
  LiveMessageBox box(icon, caption, text, parent && parent->isVisible() ? parent : nullptr);
  QList<QPushButton*> pushButtons;
  for (const LiveText& b : buttons) pushButtons.append(box.AddButton(b));
  box.Retranslate();
  if (escapeIndex >= 0 && escapeIndex < pushButtons.size()) box.setEscapeButton(pushButtons[escapeIndex]);
  if (defaultIndex >= 0 && defaultIndex < pushButtons.size()) box.setDefaultButton(pushButtons[defaultIndex]);
  if (unasked) new KeyDelay(&box);  // owned by the box
  box.exec();
  // A box closed by the shutdown filter has no clicked button.
  return pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
}
}  // namespace
