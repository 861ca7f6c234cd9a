#include "widgets/mnemonic.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QSet>

namespace {
// The letter a caption's mnemonic marks, lower case, or a null character.
QChar MarkedLetter(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] != QLatin1Char('&')) return caption[i + 1].toLower();
    ++i;  // "&&" is a literal ampersand
  }
  return {};
}
}  // namespace

QStringList WithMnemonics(const QStringList& captions) {
  QSet<QChar> taken;
  for (const QString& c : captions)
    if (const QChar letter = MarkedLetter(c); !letter.isNull()) taken << letter;
  QStringList out;
  for (const QString& caption : captions) {
    QString marked = caption;
    if (MarkedLetter(caption).isNull()) {
      for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i].toLower();
        if (!c.isLetterOrNumber() || taken.contains(c)) continue;
        taken << c;
        marked.insert(i, QLatin1Char('&'));
        break;
      }
    }
    out << marked;
  }
  return out;
}

void NameWordlessButton(QAbstractButton* button, const QString& caption) {
  const QKeySequence key = QKeySequence::mnemonic(caption);
  const QString name = WithoutMnemonic(caption);
  button->setAccessibleName(name);
  button->setToolTip(key.isEmpty() ? name : name + " (" + key.toString(QKeySequence::NativeText) + ")");
  button->setShortcut(key);
}
