#pragma once
// Every modal window and message box of the programs opens through these two functions, so that
// they all behave alike: nothing is shown while the program's end is pending (the call returns
// "cancelled" at once), and message boxes carry their caption, text and buttons for assistive
// technology.
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <type_traits>

// QDialog::exec(), or QDialog::Rejected without showing while the end is pending.
int ExecModal(QDialog& dialog);

// A modal message box with the given buttons, left to right. Returns the index of the button
// chosen, or -1 when the box was not shown (end pending). Escape and the window's close button
// choose escapeIndex; defaultIndex is the button Enter presses.
int ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                   const QStringList& buttons, int escapeIndex, int defaultIndex = 0);

// A text that is read again whenever the language changes: a resource-string function (rsOK), a
// lambda that builds the text from them, or a fixed text such as the program's name.
class LiveText {
 public:
  LiveText(const QString& fixed) : read_([fixed] { return fixed; }) {}
  LiveText(const char* fixed) : LiveText(QString::fromUtf8(fixed)) {}
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<QString, F>>>
  LiveText(F read) : read_(std::move(read)) {}
  QString operator()() const { return read_(); }

 private:
  std::function<QString()> read_;
};

// ShowMessageBox with texts that follow a language switch made while the box is open.
int ShowLiveMessageBox(QWidget* parent, QMessageBox::Icon icon, const LiveText& caption, const LiveText& text,
                       const QList<LiveText>& buttons, int escapeIndex, int defaultIndex = 0);

// ShowLiveMessageBox for a question the user did not ask for (raised by a timer or by the
// start-up): it ignores keys for its first second (KeyDelay), so that typing meant for another
// window cannot answer it. Like every box it stands over parent when that is on the screen, else
// in the middle of the screen.
int ShowUnaskedMessageBox(QWidget* parent, QMessageBox::Icon icon, const LiveText& caption, const LiveText& text,
                          const QList<LiveText>& buttons, int escapeIndex, int defaultIndex = 0);

// The word of the single button of a message ("Aceptar").
QString rsOK();
