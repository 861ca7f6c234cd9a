#pragma once
// A window used with the keyboard alone: which controls Tab must reach, a walk round them with
// Tab, and the mnemonics ("&Salir": Alt+S) of a dialog's pages, with their clashes and the
// captions that lack one. Shared by the tests of both programs' windows.
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

// The named control a focus widget stands for: a tab widget's bar counts as the tab widget, a
// spin box's inner edit as the spin box.
QWidget* Control(QWidget* w, QWidget* window);

// The controls that Tab must reach in window as it stands: shown, enabled, taking focus by Tab.
// Of a group of exclusive radio buttons only the checked one is a stop, as in every toolkit; a
// widget that hands its focus to a proxy is reached only as the proxy.
QSet<QWidget*> TabStops(QWidget* window);

// Presses Tab on whatever has the focus until the focus comes back to where it started; the
// controls met on the way. An empty list when the focus never returns (a loop elsewhere).
QList<QWidget*> WalkTab(QWidget* window);

// The sorted object names of widgets.
QStringList Names(const QSet<QWidget*>& widgets);

// Checks that Tab, from the focus widget, goes round every tab stop of window and back; the
// controls met on the way into walked when given.
void ExpectTabReachesEverything(QWidget* window, const QString& where, QList<QWidget*>* walked = nullptr);

// Shows window and waits until it has the keyboard.
void ShowActive(QWidget* window);

// The key of a caption's mnemonic ("&Salir" -> S), or 0.
int MnemonicKey(const QString& caption);

// One set of controls in which every mnemonic must be unique, and what it was found on.
struct MnemonicScope {
  QString name;
  QMap<int, QStringList> keys;
  QStringList without;  // controls that should have a mnemonic and have none
  void add(const QString& what, const QString& caption, bool needed = true);
  void addShortcut(const QString& what, const QKeySequence& shortcut);
  QStringList Faults() const;
};

// Mnemonics of buttons, check boxes, tabs and the labels that lead to a control, per page of a
// tab widget or wizard: clashes within a page (its own controls together with the dialog's
// controls outside every page) and the captions that lack one. Empty when all is well.
QStringList DialogFaults(QWidget* window);
