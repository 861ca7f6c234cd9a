#include "support/keyboardwalk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

QWidget* Control(QWidget* w, QWidget* window) {
  while (w && w != window && (w->objectName().isEmpty() || w->objectName().startsWith("qt_")))
    w = w->parentWidget();
  return w;
}

QSet<QWidget*> TabStops(QWidget* window) {
  QSet<QWidget*> stops;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (w->focusProxy()) continue;  // Tab stops only on the proxy, which counts on its own
    if (auto* r = qobject_cast<QRadioButton*>(w); r && r->autoExclusive() && !r->isChecked()) continue;
    if (QWidget* c = Control(w, window); c && c != window) stops << c;
  }
  return stops;
}

QList<QWidget*> WalkTab(QWidget* window) {
  QWidget* start = QApplication::focusWidget();
  QList<QWidget*> met;
  if (!start) return met;
  for (int i = 0; i < 200; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    if (!now) return {};
    met << Control(now, window);
    if (now == start) return met;
  }
  return {};
}

QStringList Names(const QSet<QWidget*>& widgets) {
  QStringList names;
  for (QWidget* w : widgets) names << w->objectName();
  names.sort();
  return names;
}

void ExpectTabReachesEverything(QWidget* window, const QString& where, QList<QWidget*>* walked) {
  SCOPED_TRACE(where.toStdString());
  ASSERT_TRUE(QApplication::focusWidget()) << "nothing has the keyboard";
  const QSet<QWidget*> expected = TabStops(window);
  const QList<QWidget*> met = WalkTab(window);
  if (walked) *walked = met;
  ASSERT_FALSE(met.isEmpty()) << "Tab never comes back to where it started";
  const QSet<QWidget*> metSet(met.begin(), met.end());
  EXPECT_EQ(Names(expected - metSet).join(' ').toStdString(), "") << "missed by Tab";
  EXPECT_EQ(Names(metSet - expected).join(' ').toStdString(), "")
      << "reached by Tab though hidden or read-only";
}

void ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

int MnemonicKey(const QString& caption) {
  const QKeySequence k = QKeySequence::mnemonic(caption);
  return k.isEmpty() ? 0 : (k[0].toCombined() & ~Qt::KeyboardModifierMask);
}

void MnemonicScope::add(const QString& what, const QString& caption, bool needed) {
  if (const int key = MnemonicKey(caption))
    keys[key] << what + " \"" + caption + "\"";
  else if (needed)
    without << what + " \"" + caption + "\"";
}

void MnemonicScope::addShortcut(const QString& what, const QKeySequence& shortcut) {
  if (shortcut.isEmpty() || !(shortcut[0].keyboardModifiers() & Qt::AltModifier)) {
    without << what;
    return;
  }
  keys[shortcut[0].key()] << what;
}

QStringList MnemonicScope::Faults() const {
  QStringList faults;
  for (auto it = keys.cbegin(); it != keys.cend(); ++it)
    if (it.value().size() > 1) faults << name + ": " + it.value().join(" / ");
  for (const QString& w : without) faults << name + ": no mnemonic on " + w;
  return faults;
}

namespace {

// The page a control belongs to: the page of a tab widget or of the wizard, or none (the dialog's
// own buttons and tabs, which share their keys with every page).
QWidget* PageOf(QWidget* w, QWidget* window) {
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
    if (qobject_cast<QStackedWidget*>(p->parentWidget())) return p;
    if (p->objectName().startsWith("Panel") && qobject_cast<QDialog*>(p->parentWidget())) return p;
  }
  return nullptr;
}

}  // namespace

QStringList DialogFaults(QWidget* window) {
  const QString name = window->objectName();
  QMap<QWidget*, MnemonicScope> pages;
  MnemonicScope common{name};
  const auto scopeOf = [&](QWidget* w) -> MnemonicScope& {
    QWidget* page = PageOf(w, window);
    if (!page) return common;
    MnemonicScope& s = pages[page];
    s.name = name + "/" + page->objectName();
    return s;
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      // A wizard that keeps its pages in a hidden tab widget, or shows the tabs only as a row of
      // step headers that the keyboard cannot reach, has no tab keys.
      if (!tabs->isVisibleTo(window) || tabs->tabBar()->focusPolicy() == Qt::NoFocus) continue;
      for (int i = 0; i < tabs->count(); ++i) common.add(w->objectName() + " tab", tabs->tabText(i));
    } else if (qobject_cast<QRadioButton*>(w)) {
      continue;  // the language list: one group, moved through with the arrow keys
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QToolButton*>(w)) {
      if (b->text().isEmpty()) continue;  // a tick whose caption is a label of its own
      scopeOf(w).addShortcut(w->objectName() + " \"" + b->text() + "\"", b->shortcut());
    } else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) {
      // A long explanation that points at its list needs no key of its own, nor does a label that
      // names something the keyboard never stops on (a progress bar).
      const bool reachable = l->buddy()->focusPolicy() & Qt::TabFocus;
      scopeOf(w).add(w->objectName(), l->text(), l->text().size() < 60 && reachable);
    }
  }
  QStringList faults = common.Faults();
  for (const MnemonicScope& page : pages) {
    MnemonicScope merged = page;
    for (auto it = common.keys.cbegin(); it != common.keys.cend(); ++it) merged.keys[it.key()] << it.value();
    merged.without.clear();
    faults << page.Faults() << merged.Faults();
  }
  faults.removeDuplicates();
  return faults;
}
