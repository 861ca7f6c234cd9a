#pragma once
// Every modal window and message box of the programs opens through these two functions, so that
// they all behave alike: nothing is shown while the program's end is pending (the call returns
// "cancelled" at once), and message boxes carry their caption, text and buttons for assistive
// technology.
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

// QDialog::exec(), or QDialog::Rejected without showing while the end is pending.
int ExecModal(QDialog& dialog);

// A modal message box with the given buttons, left to right. Returns the index of the button
// chosen, or -1 when the box was not shown (end pending). Escape and the window's close button
// choose escapeIndex; defaultIndex is the button Enter presses.
int ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                   const QStringList& buttons, int escapeIndex, int defaultIndex = 0);

// The word of the single button of a message ("Aceptar").
QString rsOK();
